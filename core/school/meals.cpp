#include "core/school/meals.h"

#include <chrono>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/school/calendar_cache_json.h"
#include "core/school/neis.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::school {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr auto kEmptyDayLife = std::chrono::seconds(3600);

std::string text_of(const nlohmann::json& row, const char* key) {
  if (!row.is_object()) return {};
  auto it = row.find(key);
  return it != row.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool allergy_numbers(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c == '.' || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Splits at every exact "<br/>".
std::vector<std::string_view> split_br(std::string_view d) {
  std::vector<std::string_view> out;
  constexpr std::string_view kBr = "<br/>";
  for (;;) {
    auto at = d.find(kBr);
    out.push_back(d.substr(0, at));
    if (at == std::string_view::npos) return out;
    d.remove_prefix(at + kBr.size());
  }
}

std::optional<std::vector<std::string>> texts(const json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<std::string> out;
  for (const auto& s : v) {
    if (!s.is_string()) return std::nullopt;
    out.push_back(s.get<std::string>());
  }
  return out;
}

}  // namespace

json meals_to_json(const std::vector<Meal>& meals) {
  json out = json::array();
  for (const auto& m : meals) {
    json v = json::object();
    v["kind"] = m.kind;
    v["dishes"] = m.dishes;
    v["allergy"] = m.allergy;
    v["calories"] = m.calories;
    out.push_back(std::move(v));
  }
  return out;
}

std::optional<std::vector<Meal>> meals_from_json(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<Meal> out;
  for (const auto& v : value) {
    if (!v.is_object()) return std::nullopt;
    auto kind = v.find("kind");
    auto dishes = v.find("dishes");
    auto allergy = v.find("allergy");
    auto calories = v.find("calories");
    if (kind == v.end() || !kind->is_string() || dishes == v.end() || allergy == v.end() ||
        calories == v.end() || !calories->is_string())
      return std::nullopt;
    auto d = texts(*dishes);
    auto a = texts(*allergy);
    if (!d || !a) return std::nullopt;
    out.push_back({kind->get<std::string>(), std::move(*d), std::move(*a), calories->get<std::string>()});
  }
  return out;
}

Result<std::vector<Meal>> neis_meals_parse(std::string_view reply) {
  auto rows = TRY(neis_rows(reply, "mealServiceDietInfo"));
  std::vector<Meal> meals;
  for (const auto& row : rows) {
    Meal m{text_of(row, "MMEAL_SC_NM"), {}, {}, text_of(row, "CAL_INFO")};
    std::string d = text_of(row, "DDISH_NM");
    for (std::string_view piece : split_br(d)) {
      std::string_view p = workspace::trim_unicode(piece);
      if (p.empty()) continue;
      auto open = p.rfind('(');
      if (open != std::string_view::npos && p.ends_with(')') && open + 1 < p.size() &&
          allergy_numbers(p.substr(open + 1, p.size() - open - 2))) {
        m.dishes.emplace_back(workspace::trim_unicode(p.substr(0, open)));
        m.allergy.emplace_back(p.substr(open + 1, p.size() - open - 2));
      } else {
        m.dishes.emplace_back(p);
        m.allergy.emplace_back();
      }
    }
    meals.push_back(std::move(m));
  }
  return meals;
}

fs::path meal_cache_path(const fs::path& base, std::string_view day) {
  return base / kSchoolDbFolder / ("급식 " + std::string(day) + ".json");
}

Result<std::vector<Meal>> school_meals_of_day(const fs::path& base, const workspace::School& school,
                                              std::string_view day, NeisView* view) {
  fs::path file = meal_cache_path(base, day);
  std::string text;
  if (workspace::read_whole_file(file, text)) {
    auto doc = json_parse_strict(text);
    auto cached = doc ? meals_from_json(*doc) : std::nullopt;
    if (cached && !cached->empty()) return *cached;
    if (cached) {
      std::error_code ec;
      auto written = fs::last_write_time(file, ec);
      if (!ec) {
        auto age = fs::file_time_type::clock::now() - written;
        if (age >= decltype(age)::zero() && age < kEmptyDayLife) return *cached;
      }
    }
  }
  std::string reply = TRY(neis_get("mealServiceDietInfo", school, {{"MLSV_YMD", std::string(day)}}, view));
  auto meals = TRY(neis_meals_parse(reply));
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  (void)workspace::write_file_bytes(file, meals_to_json(meals).dump(2, ' ', false, json::error_handler_t::replace));
  return meals;
}

}  // namespace vellumar::school
