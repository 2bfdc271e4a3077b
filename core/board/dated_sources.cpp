#include "core/board/dated_sources.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <system_error>

#include "core/board/date_text.h"
#include "core/board/folder_names.h"
#include "core/board/korean_dates.h"
#include "core/board/md_sections.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/work_folders.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::board {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono;

namespace {

const std::string& cell(const std::vector<std::string>& row, std::size_t i) {
  static const std::string kEmpty;
  return i < row.size() ? row[i] : kEmpty;
}

// The text of a source file; a file that is there but cannot be read leaves its reason.
std::optional<std::string> read_source(const fs::path& file, std::size_t max_bytes,
                                       std::optional<std::string>& error) {
  auto text = read_text_file(file.string(), max_bytes);
  if (text) return std::move(*text);
  std::error_code ec;
  if (fs::exists(file, ec)) error = text.error();
  return std::nullopt;
}

bool contains(std::string_view text, std::string_view what) {
  return text.find(what) != std::string_view::npos;
}

SchoolDates read_school_calendar(const fs::path& file, year_month_day today) {
  SchoolDates school;
  school.source = file.string();
  auto text = read_source(file, kMaxMarkdownBytes, school.error);
  if (!text) return school;
  school.ok = true;
  for (const MdSection& section : md_sections(*text)) {
    auto number = heading_number(section.heading);
    if (!number) continue;
    for (const auto& row : section.rows) {
      switch (*number) {
        case '1': {
          auto dates = extract_dates(cell(row, 1), today);
          if (contains(cell(row, 0), "학기") && dates.size() >= 2)
            school.semesters.push_back(
                {clean_cell(cell(row, 0)), std::nullopt, dates[0], dates[1]});
          break;
        }
        case '2': {
          if (contains(cell(row, 0), "토요휴업일")) break;
          // A range is a vacation; days listed one by one are days off each, never the span
          // between them.
          auto dates = extract_dates(cell(row, 1), today);
          if (dates.size() >= 2 && contains(cell(row, 1), "~"))
            school.vacations.push_back(
                {std::nullopt, clean_cell(cell(row, 0)), dates[0], dates[1]});
          else
            for (const std::string& d : dates) school.holidays.push_back({d, clean_cell(cell(row, 0))});
          break;
        }
        case '3':
          for (const std::string& d : extract_days(cell(row, 0), today))
            school.holidays.push_back({d, clean_cell(cell(row, 1))});
          break;
        case '4': {
          auto dates = extract_dates(cell(row, 0), today);
          if (!dates.empty()) school.events.push_back({dates[0], clean_cell(cell(row, 1))});
          break;
        }
        default:
          break;
      }
    }
  }
  return school;
}

std::optional<SchoolStatus> semester_status(const SchoolDates& school, year_month_day today) {
  if (!school.ok) return std::nullopt;
  const std::string t = workspace::date_ymd(today);
  auto current = std::find_if(school.semesters.begin(), school.semesters.end(),
                              [&](const DateRange& s) { return s.start <= t && t <= s.end; });
  if (current == school.semesters.end()) return std::nullopt;
  auto start = parse_ymd(current->start);
  auto end = parse_ymd(current->end);
  if (!start || !end) return std::nullopt;
  SchoolStatus status;
  status.semester = current->name.value_or("");
  sys_days first_sunday = sys_days{*start} - days{weekday{sys_days{*start}}.c_encoding()};
  status.week = (sys_days{today} - first_sunday).count() / 7 + 1;
  for (sys_days d = sys_days{today}; d <= sys_days{*end}; d += days{1})
    status.schoolDaysLeft += is_off_day(year_month_day{d}, school) ? 0 : 1;
  for (const DateRange& v : school.vacations)
    if (v.start > t && (!status.nextVacation || v.start < status.nextVacation->start))
      status.nextVacation = v;
  return status;
}

bool starts_with_bullet(std::string_view line) {
  std::string_view t = workspace::trim_unicode(line);
  return t.size() >= 2 && t[0] == '-' && (t[1] == ' ' || t[1] == '\t');
}

Pending read_materials(const fs::path& file, year_month_day today) {
  Pending pending;
  pending.source = file.string();
  auto text = read_source(file, kMaxMarkdownBytes, pending.error);
  if (!text) return pending;
  pending.ok = true;
  for (const MdSection& section : md_sections(*text)) {
    auto number = heading_number(section.heading);
    if (!number) continue;
    if (*number == '1') {
      for (const auto& row : section.rows) {
        const std::string& when = cell(row, 0);
        auto dates = extract_dates(when, today);
        if (dates.empty()) continue;
        bool range = contains(when, "~");
        pending.deadlines.push_back(
            {clean_cell(when), dates.front(), range ? dates.back() : dates.front(), range,
             clean_cell(cell(row, 1)), clean_cell(cell(row, 2)), clean_cell(cell(row, 3))});
      }
      continue;
    }
    std::string key(workspace::trim_unicode(
        std::string_view(section.heading).substr(section.heading.find('.') + 1)));
    std::int64_t count =
        std::count_if(section.lines.begin(), section.lines.end(), starts_with_bullet);
    auto existing = std::find_if(pending.counts.begin(), pending.counts.end(),
                                 [&](const auto& member) { return member.first == key; });
    if (existing != pending.counts.end())
      existing->second = count;
    else
      pending.counts.emplace_back(key, count);
  }
  return pending;
}

// Comma-separated fields with double-quoted stretches anywhere in a field.
std::vector<std::vector<std::string>> csv_records(std::string_view text) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> record;
  std::string field;
  bool quoted = false;
  auto end_record = [&] {
    if (!field.empty() && field.back() == '\r') field.pop_back();
    record.push_back(std::move(field));
    field.clear();
    records.push_back(std::move(record));
    record.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        quoted = false;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      record.push_back(std::move(field));
      field.clear();
    } else if (c == '\n') {
      end_record();
    } else {
      field += c;
    }
  }
  if (!field.empty() || !record.empty()) end_record();
  return records;
}

Records read_production_log(const fs::path& file) {
  Records records;
  records.source = file.string();
  auto text = read_source(file, kMaxRecordsBytes, records.error);
  if (!text) return records;
  records.ok = true;
  bool header = true;
  for (const auto& row : csv_records(*text)) {
    bool blank = std::all_of(row.begin(), row.end(), [](const std::string& f) {
      return workspace::trim_unicode(f).empty();
    });
    if (blank) continue;
    if (header) {
      header = false;
      continue;
    }
    records.rows.push_back({clean_cell(cell(row, 0)), session_alias(cell(row, 1)),
                            clean_cell(cell(row, 2)), clean_cell(cell(row, 3)),
                            clean_cell(cell(row, 4))});
  }
  return records;
}

// "03 학생 상담" is listed as "학생 상담".
std::string project_name(const std::string& folder) {
  std::size_t digits = 0;
  while (digits < folder.size() && folder[digits] >= '0' && folder[digits] <= '9') ++digits;
  if (digits > 0 && digits < folder.size()) {
    std::size_t pos = digits;
    if (workspace::is_unicode_space(workspace::utf8_next(folder, pos)))
      return std::string(workspace::trim_unicode(std::string_view(folder).substr(digits)));
  }
  return folder;
}

std::vector<SessionFolder> session_folders_of(const SourcePaths& paths) {
  std::vector<SessionFolder> out;
  for (const std::string& name : session_folder_names(paths.session_dir))
    if (name != workspace::kCommonFolder) out.push_back({name, std::nullopt, "업무"});
  for (const std::string& name : session_folder_names(paths.project_dir))
    out.push_back({session_alias(project_name(name)), name, "프로젝트"});
  return out;
}

json read_calendar(const fs::path& data_dir) {
  const fs::path file = data_dir / "calendar.json";
  std::optional<std::string> error;
  auto text = read_source(file, kMaxCalendarFileBytes, error);
  if (!text) {
    json out{{"ok", false}};
    if (error) out["error"] = *error;
    out["events"] = json::array();
    return out;
  }
  json doc = workspace::parse_ordered_json_bounded(*text);
  if (doc.is_discarded() || !doc.is_object())
    return json{{"ok", false}, {"error", "calendar.json 을 읽지 못함"}, {"events", json::array()}};
  doc["ok"] = true;
  if (!doc.contains("events")) doc["events"] = json::array();
  return doc;
}

json dated_title_to_json(const DatedTitle& d) { return json{{"date", d.date}, {"title", d.title}}; }

template <class T, class F>
json list_to_json(const std::vector<T>& items, F to_json) {
  json list = json::array();
  for (const T& item : items) list.push_back(to_json(item));
  return list;
}

}  // namespace

SourcePaths source_paths(const fs::path& drive) {
  const fs::path session = drive / std::string(workspace::kSessionFolder);
  const fs::path common = session / std::string(workspace::kCommonFolder);
  return {drive,
          session,
          drive / "00 프로젝트 세션",
          common / "학교 현황 DB" / "04 학사일정.md",
          common / "받을 자료 모음.md",
          common / "문서 생산 기록.csv"};
}

bool is_off_day(year_month_day date, const SchoolDates& school) {
  unsigned wd = weekday_index(date);
  if (wd == 0 || wd == 6) return true;
  const std::string t = workspace::date_ymd(date);
  for (const DatedTitle& h : school.holidays)
    if (h.date == t) return true;
  for (const DateRange& v : school.vacations)
    if (v.start <= t && t <= v.end) return true;
  return false;
}

std::vector<std::string> session_folder_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (std::string& name : subfolder_names(folder))
    if (!name.starts_with('.')) names.push_back(std::move(name));
  return names;
}

Sources collect_sources(const SourcePaths& paths, const fs::path& data_dir, year_month_day today) {
  Sources s;
  s.today = workspace::date_ymd(today);
  s.school = read_school_calendar(paths.calendar_file, today);
  s.status = semester_status(s.school, today);
  s.pending = read_materials(paths.materials_file, today);
  s.records = read_production_log(paths.records_file);
  s.sessions = session_folders_of(paths);
  s.calendar = JsonValue(read_calendar(data_dir));
  return s;
}

json date_range_to_json(const DateRange& r) {
  json j = json::object();
  if (r.name) j["name"] = *r.name;
  if (r.title) j["title"] = *r.title;
  j["start"] = r.start;
  j["end"] = r.end;
  return j;
}

json sources_to_json(const Sources& s) {
  // "error" follows "source" only where a file that is there could not be read.
  auto head = [](bool ok, const std::string& source, const std::optional<std::string>& error) {
    json j{{"ok", ok}, {"source", source}};
    if (error) j["error"] = *error;
    return j;
  };
  json school = head(s.school.ok, s.school.source, s.school.error);
  school["semesters"] = list_to_json(s.school.semesters, date_range_to_json);
  school["vacations"] = list_to_json(s.school.vacations, date_range_to_json);
  school["holidays"] = list_to_json(s.school.holidays, dated_title_to_json);
  school["events"] = list_to_json(s.school.events, dated_title_to_json);
  json status = nullptr;
  if (s.status)
    status = json{{"semester", s.status->semester},
                  {"week", s.status->week},
                  {"schoolDaysLeft", s.status->schoolDaysLeft},
                  {"nextVacation",
                   s.status->nextVacation ? date_range_to_json(*s.status->nextVacation) : json()}};
  json counts = json::object();
  for (const auto& [key, value] : s.pending.counts) counts[key] = value;
  json pending = head(s.pending.ok, s.pending.source, s.pending.error);
  pending["deadlines"] = list_to_json(s.pending.deadlines, [](const Deadline& d) {
    return json{{"when", d.when},   {"start", d.start},     {"due", d.due},    {"range", d.range},
                {"title", d.title}, {"session", d.session}, {"state", d.state}};
  });
  pending["counts"] = std::move(counts);
  json records = head(s.records.ok, s.records.source, s.records.error);
  records["rows"] = list_to_json(s.records.rows, [](const RecordRow& r) {
    return json{{"date", r.date}, {"session", r.session}, {"doc", r.doc}, {"where", r.where},
                {"memo", r.memo}};
  });
  json sessions = list_to_json(s.sessions, [](const SessionFolder& f) {
    json j{{"name", f.name}};
    if (f.folder) j["folder"] = *f.folder;
    j["group"] = f.group;
    return j;
  });
  return json{{"today", s.today},
              {"school", std::move(school)},
              {"status", std::move(status)},
              {"pending", std::move(pending)},
              {"records", std::move(records)},
              {"sessions", std::move(sessions)},
              {"calendar", s.calendar.get()}};
}

}  // namespace vellumar::board
