#include "core/school/school_db.h"

#include <charconv>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/school/calendar_cache_json.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/json_member.h"
#include "core/workspace/school_info.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/work_folders.h"

namespace vellumar::school {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

constexpr std::string_view kSourceInfoFile = "나이스·교육계획(학교 기본 정보)";
constexpr std::string_view kSourceRecord = "공개 자료(학급 수만 — 학생 수는 나이스에서 채워야 함)";

std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> out;
  for (;;) {
    auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (nl == std::string_view::npos) return out;
    text.remove_prefix(nl + 1);
  }
}

// The cells of each line that, after its leading white space, begins with "|".
std::vector<std::vector<std::string>> table_rows(std::string_view body) {
  std::vector<std::vector<std::string>> rows;
  for (std::string_view line : lines_of(body)) {
    std::string_view t = workspace::trim_unicode(line);
    if (!t.starts_with('|')) continue;
    while (t.starts_with('|')) t.remove_prefix(1);
    while (t.ends_with('|')) t.remove_suffix(1);
    std::vector<std::string> cells;
    for (;;) {
      auto bar = t.find('|');
      cells.emplace_back(workspace::trim_unicode(t.substr(0, bar)));
      if (bar == std::string_view::npos) break;
      t.remove_prefix(bar + 1);
    }
    rows.push_back(std::move(cells));
  }
  return rows;
}

// An optional "+" and decimal digits only, at most 4294967295.
std::optional<std::uint32_t> grade_number(std::string_view g) {
  if (g.starts_with('+')) g.remove_prefix(1);
  if (g.empty()) return std::nullopt;
  for (char c : g)
    if (c < '0' || c > '9') return std::nullopt;
  std::uint32_t n = 0;
  auto [end, ec] = std::from_chars(g.data(), g.data() + g.size(), n);
  if (ec != std::errc() || end != g.data() + g.size()) return std::nullopt;
  return n;
}

std::string heading_base(std::string_view heading) {
  auto open = heading.find('(');
  auto close = heading.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || open > close) return {};
  std::string_view b = workspace::trim_unicode(heading.substr(open + 1, close - open - 1));
  constexpr std::string_view kOpen = "〔", kClose = "〕";
  while (b.starts_with(kOpen)) b.remove_prefix(kOpen.size());
  while (b.ends_with(kClose)) b.remove_suffix(kClose.size());
  return std::string(b);
}

void counts_from_table(const MarkdownSection& section, Stats& stats) {
  auto rows = table_rows(section.body);
  const std::vector<std::string>*grade_row = nullptr, *class_row = nullptr, *student_row = nullptr;
  for (const auto& r : rows) {
    if (r.empty()) continue;
    if (!grade_row && r[0] == "학년") grade_row = &r;
    if (!class_row && r[0] == "학급") class_row = &r;
    if (!student_row && r[0] == "학생") student_row = &r;
  }
  if (!grade_row || !class_row || !student_row) return;
  auto cell = [](const std::vector<std::string>* row, std::size_t c) {
    return c < row->size() ? (*row)[c] : std::string();
  };
  for (std::size_t c = 1; c < grade_row->size(); ++c) {
    const std::string& g = (*grade_row)[c];
    if (g.empty()) continue;
    if (g == "계") {
      stats.total_classes = cell(class_row, c);
      stats.total_students = cell(student_row, c);
    } else if (auto n = grade_number(g)) {
      stats.grades.push_back({*n, cell(class_row, c), cell(student_row, c)});
    }
  }
  bool any = false;
  for (const auto& g : stats.grades) any = any || !g.classes.empty() || !g.students.empty();
  if (!any) {
    stats.grades.clear();
    stats.total_classes.clear();
    stats.total_students.clear();
    return;
  }
  stats.source = std::string(kSourceInfoFile);
  stats.base = heading_base(section.heading);
}

void staff_from_table(const MarkdownSection& section, Stats& stats) {
  for (const auto& r : table_rows(section.body)) {
    if (r.size() < 2 || r[0] == "갈래" || r[0].starts_with("---") || r[1].empty() ||
        r[1].starts_with("---"))
      continue;
    stats.staff.emplace_back(r[0], r[1]);
  }
}

std::string read_info_file(const std::optional<fs::path>& session) {
  if (!session) return {};
  std::string text;
  if (!workspace::read_whole_file(*session / workspace::kCommonFolder / workspace::kSchoolInfoFile,
                                  text) ||
      !workspace::is_valid_utf8(text))
    return {};
  return text;
}

// ---- reading the file back ----

// Absent or null: none inside; a text: the text; anything else: unreadable.
bool nullable_text(const json& o, const char* key, std::optional<std::string>& out) {
  auto it = o.find(key);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

std::optional<Stats> stats_from_json(const json& v) {
  if (!v.is_object()) return std::nullopt;
  Stats s;
  auto grades = v.find("grades");
  auto staff = v.find("staff");
  auto tc = workspace::json_text_at(v, "total_classes"), ts = workspace::json_text_at(v, "total_students");
  auto source = workspace::json_text_at(v, "source"), base = workspace::json_text_at(v, "base");
  if (grades == v.end() || !grades->is_array() || staff == v.end() || !staff->is_array() || !tc ||
      !ts || !source || !base)
    return std::nullopt;
  for (const auto& g : *grades) {
    if (!g.is_object()) return std::nullopt;
    auto n = g.find("grade");
    auto classes = workspace::json_text_at(g, "classes"), students = workspace::json_text_at(g, "students");
    if (n == g.end() || !n->is_number_unsigned() ||
        n->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max() || !classes || !students)
      return std::nullopt;
    s.grades.push_back({static_cast<std::uint32_t>(n->get<std::uint64_t>()), *classes, *students});
  }
  for (const auto& p : *staff) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string()) return std::nullopt;
    s.staff.emplace_back(p[0].get<std::string>(), p[1].get<std::string>());
  }
  s.total_classes = *tc;
  s.total_students = *ts;
  s.source = *source;
  s.base = *base;
  return s;
}

}  // namespace

std::optional<MarkdownSection> markdown_section(std::string_view text, std::string_view heading) {
  for (std::string_view line : lines_of(text)) {
    if (workspace::utf8_length(line) <= 2 || !line.starts_with("## ") ||
        line.find(heading) == std::string_view::npos)
      continue;
    std::size_t start = text.find(line) + line.size();
    std::size_t end = text.find("\n## ", start);
    return MarkdownSection{std::string(line), std::string(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start))};
  }
  return std::nullopt;
}

json today_to_json(const Today& t) {
  auto opt = [](const std::optional<std::string>& v) { return v ? json(*v) : json(nullptr); };
  json out = json::object();
  out["school"] = t.school;
  out["date"] = t.date;
  out["meals"] = meals_to_json(t.meals);
  out["meal_error"] = opt(t.meal_error);
  json stats = json::object();
  json grades = json::array();
  for (const auto& g : t.stats.grades) {
    json v = json::object();
    v["grade"] = g.grade;
    v["classes"] = g.classes;
    v["students"] = g.students;
    grades.push_back(std::move(v));
  }
  stats["grades"] = std::move(grades);
  stats["total_classes"] = t.stats.total_classes;
  stats["total_students"] = t.stats.total_students;
  json staff = json::array();
  for (const auto& [label, value] : t.stats.staff) staff.push_back(json::array({label, value}));
  stats["staff"] = std::move(staff);
  stats["source"] = t.stats.source;
  stats["base"] = t.stats.base;
  out["stats"] = std::move(stats);
  out["month"] = academic_days_to_json(t.month);
  out["month_error"] = opt(t.month_error);
  if (t.sites) {
    json s = json::object();
    s["office"] = t.sites->office;
    s["neis"] = t.sites->neis;
    s["edufine"] = t.sites->edufine;
    s["portal"] = t.sites->portal;
    out["sites"] = std::move(s);
  } else {
    out["sites"] = nullptr;
  }
  return out;
}

std::optional<Today> today_from_json(const json& v) {
  if (!v.is_object()) return std::nullopt;
  Today t;
  auto school = workspace::json_text_at(v, "school"), date = workspace::json_text_at(v, "date");
  if (!school || !date) return std::nullopt;
  t.school = *school;
  t.date = *date;
  auto meals = v.find("meals");
  auto m = meals == v.end() ? std::nullopt : meals_from_json(*meals);
  auto stats = v.find("stats");
  auto s = stats == v.end() ? std::nullopt : stats_from_json(*stats);
  auto month = v.find("month");
  auto days = month == v.end() ? std::nullopt : academic_days_from_json(*month);
  if (!m || !s || !days) return std::nullopt;
  t.meals = std::move(*m);
  t.stats = std::move(*s);
  t.month = std::move(*days);
  if (!nullable_text(v, "meal_error", t.meal_error) || !nullable_text(v, "month_error", t.month_error))
    return std::nullopt;
  if (auto sites = v.find("sites"); sites != v.end() && !sites->is_null()) {
    if (!sites->is_object()) return std::nullopt;
    auto office = workspace::json_text_at(*sites, "office"), neis = workspace::json_text_at(*sites, "neis");
    auto edufine = workspace::json_text_at(*sites, "edufine"), portal = workspace::json_text_at(*sites, "portal");
    if (!office || !neis || !edufine || !portal) return std::nullopt;
    t.sites = Sites{*office, *neis, *edufine, *portal};
  }
  return t;
}

fs::path school_db_path(const fs::path& base) { return base / kSchoolDbFolder / kSchoolDbFile; }

Today school_db_build(const fs::path& base, const std::optional<fs::path>& session,
                      const workspace::School& school, std::chrono::year_month_day today) {
  Today t;
  t.date = date_compact(today);
  NeisView view;
  if (auto meals = school_meals_of_day(base, school, t.date, &view)) {
    t.meals = std::move(*meals);
  } else {
    t.meal_error = meals.error();
  }
  if (auto month = academic_month(base, school, today, &view)) {
    t.month = std::move(*month);
  } else {
    t.month_error = month.error();
  }
  t.school = school.name;

  std::string info = read_info_file(session);
  if (auto section = markdown_section(info, "학급·학생")) counts_from_table(*section, t.stats);
  if (auto section = markdown_section(info, "교직원 수")) staff_from_table(*section, t.stats);
  if (t.stats.grades.empty() && !school.classes.empty()) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < school.classes.size(); ++i) {
      t.stats.grades.push_back({static_cast<std::uint32_t>(i + 1), std::to_string(school.classes[i]), ""});
      total += school.classes[i];
    }
    t.stats.total_classes = std::to_string(total);
    t.stats.total_students.clear();
    t.stats.source = std::string(kSourceRecord);
    t.stats.base = school.classes_year ? fmt::format("{}학년도", *school.classes_year) : "";
  }
  t.sites = office_work_sites(school.office_code);

  fs::path file = school_db_path(base);
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  (void)workspace::write_file_bytes(file, today_to_json(t).dump(2, ' ', false, json::error_handler_t::replace));
  return t;
}

}  // namespace vellumar::school
