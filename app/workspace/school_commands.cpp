#include "app/workspace/school_commands.h"

#include <fmt/format.h>

#include "app/shell/body_helpers.h"
#include "app/shell/records_json.h"
#include "app/workspace/workspace_daily.h"
#include "core/school/academic.h"
#include "core/school/meals.h"
#include "core/school/neis.h"
#include "core/school/neis_school_search.h"
#include "core/school/school_db.h"
#include "core/workspace/school_info.h"
#include "core/workspace/settings.h"
#include "core/workspace/tls_client.h"
#include "core/workspace/work_folders.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::app {
namespace ws = workspace;
using namespace std::chrono;

namespace {

bool ascii_code(std::string_view text, std::size_t max) {
  if (text.empty() || text.size() > max) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

bool eight_digits(std::string_view text) {
  if (text.size() != 8) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The grade's class count in a "classInfo" reply; none for any reply that does not give one.
std::optional<std::uint32_t> class_count(const std::string& body) {
  Json doc = workspace::parse_ordered_json_bounded(body);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  if (auto result = doc.find("RESULT"); result != doc.end()) {
    if (result->is_object()) {
      auto code = result->find("CODE");
      if (code != result->end() && code->is_string() && *code == "INFO-200") return 0u;
    }
    return std::nullopt;
  }
  auto list = doc.find("classInfo");
  if (list == doc.end() || !list->is_array()) return std::nullopt;
  for (const Json& part : *list) {
    if (!part.is_object()) continue;
    auto head = part.find("head");
    if (head == part.end() || !head->is_array()) continue;
    for (const Json& h : *head) {
      if (!h.is_object()) continue;
      auto n = h.find("list_total_count");
      if (n != h.end() && n->is_number_unsigned() && n->get<std::uint64_t>() <= UINT32_MAX)
        return static_cast<std::uint32_t>(n->get<std::uint64_t>());
      if (n != h.end() && n->is_number_integer() && n->get<std::int64_t>() >= 0 &&
          n->get<std::int64_t>() <= UINT32_MAX)
        return static_cast<std::uint32_t>(n->get<std::int64_t>());
    }
  }
  return std::nullopt;
}

}  // namespace

int academic_year_of(year_month_day day) {
  int year = static_cast<int>(day.year());
  unsigned month = static_cast<unsigned>(day.month());
  return month <= 2 ? year - 1 : year;
}

ws::School fetch_class_counts(ws::School school, year_month_day today) {
  const int ay = academic_year_of(today);
  const int grades = school.kind.find("초등") != std::string::npos ? 6 : 3;
  auto client = ws::tls_client();
  if (!client) return school;
  std::vector<std::uint32_t> counts;
  for (int grade = 1; grade <= grades; ++grade) {
    school::NeisParams params = {{"Type", "json"},
                                 {"pSize", "1"},
                                 {"ATPT_OFCDC_SC_CODE", school.office_code},
                                 {"SD_SCHUL_CODE", school.code},
                                 {"AY", std::to_string(ay)},
                                 {"GRADE", std::to_string(grade)}};
    auto reply = client->get(
        fmt::format("{}/hub/classInfo?{}", school::neis_origin(), school::form_urlencode(params)));
    if (!reply || reply->status >= 400) return school;
    auto count = class_count(reply->body);
    if (!count) return school;
    counts.push_back(*count);
  }
  bool any = false;
  for (auto c : counts) any = any || c > 0;
  if (!any) return school;
  school.classes = std::move(counts);
  school.classes_year = ay;
  return school;
}

std::array<std::string, 5> school_week_days(year_month_day day) {
  sys_days d{day};
  sys_days monday = d - days{weekday(d).iso_encoding() - 1};
  std::array<std::string, 5> out;
  for (int i = 0; i < 5; ++i) out[i] = school::date_compact(year_month_day{monday + days{i}});
  return out;
}

Result<Json> school_search(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"name", ArgType::Text}, {"office", ArgType::OptText}};
  TRY(check_args("school_search", keys, args));
  auto reply = TRY(school::school_search(args["name"].get_ref<const std::string&>(),
                                         opt_text_arg(args, "office")));
  return school::school_search_to_json(reply);
}

Result<Json> school_get(const Json&, CommandContext&) {
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto school = ws::school_load(dirs.roaming);
  if (!school) return Json(nullptr);
  return school_json(*school);
}

Result<Json> school_save(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"school", ArgType::Object}};
  TRY(check_args("school_save", keys, args));
  auto given = ws::school_from_json(args["school"]);
  if (!given) return fail("명령 school_save 의 인자 school 를 읽지 못했습니다: 학교 기록의 꼴이 다릅니다");
  ws::KnownDirs dirs = TRY(require_user_dirs());
  ws::School school = fetch_class_counts(std::move(*given), school::local_today());
  TRY(ws::settings_put(dirs.roaming, "school", ws::school_to_json(school)));
  (void)ws::school_info_write(ws::profile_load(dirs.roaming), school);
  return school_json(school);
}

Result<Json> school_today(const Json&, CommandContext&) {
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto school = ws::school_load(dirs.roaming);
  if (!school) return Json(nullptr);
  auto session = ws::session_dir(dirs.roaming);
  return school::today_to_json(
      school::school_db_build(ws::data_dir(), session, *school, school::local_today()));
}

Result<Json> school_week(const Json&, CommandContext&) {
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto school = ws::school_load(dirs.roaming);
  Json out = Json::array();
  if (!school) return out;
  school::NeisView view;  // a service that does not answer one day is not asked for the others
  for (const std::string& day : school_week_days(school::local_today())) {
    auto meals = school::school_meals_of_day(ws::data_dir(), *school, day, &view);
    Json pair = Json::array();
    pair.push_back(day);
    pair.push_back(school::meals_to_json(meals ? *meals : std::vector<school::Meal>{}));
    out.push_back(std::move(pair));
  }
  return out;
}

Result<Json> meal_of(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"officeCode", ArgType::Text}, {"code", ArgType::Text},
                                     {"ymd", ArgType::OptText}};
  TRY(check_args("meal_of", keys, args));
  ws::School school;
  school.office_code = args["officeCode"].get<std::string>();
  school.code = args["code"].get<std::string>();
  if (!ascii_code(school.office_code, 4) || !ascii_code(school.code, 12))
    return fail("학교 코드가 이상합니다");
  std::string day = opt_text_arg(args, "ymd").value_or("");
  if (!eight_digits(day)) day = school::date_compact(school::local_today());
  std::string body = TRY(school::neis_get("mealServiceDietInfo", school, {{"MLSV_YMD", day}}));
  return school::meals_to_json(TRY(school::neis_meals_parse(body)));
}

CommandTable school_commands() {
  return {{"school_search", CommandMode::Task, school_search},
          {"school_get", CommandMode::Task, school_get},
          {"school_save", CommandMode::Blocking, school_save},
          {"school_today", CommandMode::Blocking, school_today},
          {"school_week", CommandMode::Blocking, school_week},
          {"meal_of", CommandMode::Blocking, meal_of}};
}

}  // namespace vellumar::app
