/*
 * Answers date ranges with a school's academic days, read from monthly cache files and backed by
 * NEIS requests, and turns calendar events into rows of the merged calendar. For each month of a
 * range, academic_days first drops a current file that has aged past a day, then academic_month
 * reads the file or fetches and writes it. Dates stay as NEIS text in the cache and are parsed
 * only while a range is assembled, so an entry with an unreadable date is stored but left out of
 * the range. The cache files are the only state kept between calls.
 */
#include "core/school/academic.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/school/calendar_cache_json.h"
#include "core/school/meals.h"
#include "core/school/neis.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/text_utf8.h"
#include "platform/local_time.h"

namespace vellumar::school {

namespace fs = std::filesystem;
namespace chr = std::chrono;
using json = nlohmann::ordered_json;

namespace {

// Added to the first of a month this covers even the longest month and runs into the next one:
// 20250301 gives 20250401, and 20250201 gives 20250304. Neighbouring months therefore share days,
// which academic_days has to merge.
constexpr auto kWindow = chr::days(31);
constexpr auto kCurrentMonthLife = chr::seconds(86400);
constexpr std::string_view kRangeError = "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저).";

// year_month_day has no day arithmetic, so the sum goes through a day count, which rolls over
// month and year ends.
chr::year_month_day plus_days(chr::year_month_day d, chr::days n) {
  return chr::year_month_day(chr::sys_days(d) + n);
}

// None stands alike for a file that cannot be read, text that is not JSON and JSON of another
// shape; callers treat all three as no cache and fetch the month.
std::optional<std::vector<AcademicDay>> read_month(const fs::path& file) {
  std::string text;
  if (!workspace::read_whole_file(file, text)) return std::nullopt;
  auto doc = json_parse_strict(text);
  return doc ? academic_days_from_json(*doc) : std::nullopt;
}

// Caching is best effort: neither a folder that cannot be made nor a failed write is reported, and
// the caller still has its days. The replace handler matters because dump would otherwise throw on
// a name that is not valid UTF-8.
void write_month(const fs::path& file, const std::vector<AcademicDay>& days) {
  std::error_code ec;
  fs::create_directories(file.parent_path(), ec);
  (void)workspace::write_file_bytes(
      file, academic_days_to_json(days).dump(2, ' ', false, json::error_handler_t::replace));
}

// The days of a "SchoolSchedule" reply, sorted by date (reply order kept among equal dates),
// repeats removed.
Result<std::vector<AcademicDay>> schedule_days(std::string_view reply) {
  auto rows = TRY(neis_rows(reply, "SchoolSchedule"));
  std::vector<AcademicDay> days;
  for (const auto& row : rows) {
    // A row that is no object or has no text name is skipped, so one odd row does not cost the
    // whole month.
    if (!row.is_object()) continue;
    auto name = row.find("EVENT_NM");
    if (name == row.end() || !name->is_string()) continue;
    std::string trimmed(workspace::trim_unicode(name->get<std::string>()));
    if (trimmed.empty() || trimmed == "토요휴업일") continue;
    auto ymd = row.find("AA_YMD");
    // A missing date becomes empty text instead of dropping the row; academic_days leaves it out
    // later because it does not parse.
    days.push_back({ymd != row.end() && ymd->is_string() ? ymd->get<std::string>() : "", trimmed});
  }
  // Dates are compared as text, so a dashed date comes before the compact ones of its year:
  // "2025-03-05" precedes "20250302", since '-' sorts below the digits.
  std::stable_sort(days.begin(), days.end(),
                   [](const AcademicDay& a, const AcademicDay& b) { return a.date < b.date; });
  days.erase(std::unique(days.begin(), days.end()), days.end());
  return days;
}

// Only the length and the two dashes are checked here. The ten bytes lose their dashes,
// "2025-05-01" becoming "20250501", and parse_compact_date rejects non-digits and impossible
// dates.
std::optional<chr::year_month_day> parse_dashed(std::string_view text) {
  std::string_view t = workspace::trim_unicode(text);
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  return parse_compact_date(std::string(t.substr(0, 4)) + std::string(t.substr(5, 2)) +
                            std::string(t.substr(8, 2)));
}

// True unless the byte at `at` is a UTF-8 continuation byte (10xxxxxx), so cutting there splits no
// character. The end of the text and beyond count as boundaries.
bool char_boundary(std::string_view s, std::size_t at) {
  return at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

}  // namespace

// The offset is taken for this very instant, then the shifted count is relabelled as local time,
// so flooring it to days gives the local date and not the UTC one.
chr::local_seconds local_now() {
  auto now = chr::floor<chr::seconds>(chr::system_clock::now());
  return chr::local_seconds((now + platform::utc_offset(now)).time_since_epoch());
}

chr::year_month_day local_today() {
  return chr::year_month_day(chr::floor<chr::days>(local_now()));
}

std::string date_compact(chr::year_month_day d) {
  return fmt::format("{:04}{:02}{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

// The digit check has to come first: std::stoi and std::stoul throw on text without digits and
// accept signs and leading spaces.
std::optional<chr::year_month_day> parse_compact_date(std::string_view t) {
  if (t.size() != 8 || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  int y = std::stoi(std::string(t.substr(0, 4)));
  unsigned m = std::stoul(std::string(t.substr(4, 2)));
  unsigned d = std::stoul(std::string(t.substr(6, 2)));
  chr::year_month_day ymd{chr::year(y), chr::month(m), chr::day(d)};
  // The parts may be digits and still name no day, as in 20250230 or month 13.
  if (!ymd.ok()) return std::nullopt;
  return ymd;
}

json academic_days_to_json(const std::vector<AcademicDay>& days) {
  json out = json::array();
  for (const auto& d : days) {
    json v = json::object();
    v["date"] = d.date;
    v["name"] = d.name;
    out.push_back(std::move(v));
  }
  return out;
}

// One malformed entry rejects the whole list, so a damaged cache file leads to a new fetch instead
// of a month with silent gaps.
std::optional<std::vector<AcademicDay>> academic_days_from_json(const json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<AcademicDay> out;
  for (const auto& v : value) {
    if (!v.is_object()) return std::nullopt;
    auto date = v.find("date");
    auto name = v.find("name");
    if (date == v.end() || !date->is_string() || name == v.end() || !name->is_string())
      return std::nullopt;
    out.push_back({date->get<std::string>(), name->get<std::string>()});
  }
  return out;
}

fs::path academic_cache_path(const fs::path& base, chr::year_month_day first) {
  return base / kSchoolDbFolder / ("학사일정 " + date_compact(first) + ".json");
}

// A readable cache file wins whatever its age; expiry is left to academic_days, which removes the
// file beforehand. Either TRY returns before write_month, so a failed request or reply never
// becomes a cached month, while a valid empty reply is stored as "[]".
Result<std::vector<AcademicDay>> academic_month(const fs::path& base, const workspace::School& school,
                                                chr::year_month_day first, NeisView* view) {
  fs::path file = academic_cache_path(base, first);
  if (auto cached = read_month(file)) return *cached;
  std::string reply = TRY(neis_get("SchoolSchedule", school,
                                   {{"AA_FROM_YMD", date_compact(first)},
                                    {"AA_TO_YMD", date_compact(plus_days(first, kWindow))}},
                                   view));
  auto days = TRY(schedule_days(reply));
  write_month(file, days);
  return days;
}

AcademicDays academic_days(const fs::path& base, const std::optional<workspace::School>& school,
                           chr::year_month_day from, chr::year_month_day to,
                           chr::year_month_day today) {
  AcademicDays out;
  if (!school) {
    out.note = "설정 → 우리 학교에서 학교를 고르면 학사일정이 나옵니다.";
    return out;
  }
  std::vector<AcademicDay> collected;
  std::vector<std::string> failures;
  NeisView view;
  // Starts at the first of the month holding `from`, since cache files are named by first days.
  // Adding a month to year and month alone carries December into January and cannot produce a day
  // that does not exist.
  for (chr::year_month_day m = from.year() / from.month() / chr::day(1); chr::sys_days(m) <= chr::sys_days(to);
       m = chr::year_month_day((m.year() / m.month() + chr::months(1)) / chr::day(1))) {
    fs::path file = academic_cache_path(base, m);
    // Read before any removal, because this copy is what gets restored if the renewal fails.
    auto old = read_month(file);
    // A month whose window ended before today is kept for good. With today at 2025-03-02,
    // January's window ended on 02-01 and stays, while February's reaches 03-04 and may expire.
    if (old && chr::sys_days(plus_days(m, kWindow)) >= chr::sys_days(today)) {
      std::error_code ec;
      auto written = fs::last_write_time(file, ec);
      auto now = fs::file_time_type::clock::now();
      // A write time in the future or one that cannot be read leaves the file in place, and an age
      // of exactly one day is not yet too old.
      if (!ec && now >= written && chr::floor<chr::seconds>(now - written) > kCurrentMonthLife)
        fs::remove(file, ec);
    }
    auto month = academic_month(base, *school, m, &view);
    if (month) {
      collected.insert(collected.end(), month->begin(), month->end());
    } else {
      // Puts the removed month back and still uses its days, though the month is named in the
      // note. The rewrite also gives the file a new write time, so the next renewal comes after
      // another day.
      if (old) {
        write_month(file, *old);
        collected.insert(collected.end(), old->begin(), old->end());
      }
      failures.push_back(fmt::format("{}. {}.: {}", static_cast<int>(m.year()),
                                     static_cast<unsigned>(m.month()), month.error()));
    }
  }
  // Windows reach past their month and the range may begin or end inside one, so each day is
  // checked against both ends, which are included.
  for (const auto& d : collected) {
    auto date = parse_compact_date(d.date);
    std::string name(workspace::trim_unicode(d.name));
    if (!date || name.empty()) continue;
    if (chr::sys_days(*date) < chr::sys_days(from) || chr::sys_days(*date) > chr::sys_days(to)) continue;
    out.days.emplace_back(*date, std::move(name));
  }
  // Sorting whole date and name pairs brings equal ones together even when they came from
  // different months, which std::unique needs to remove them.
  std::sort(out.days.begin(), out.days.end());
  out.days.erase(std::unique(out.days.begin(), out.days.end()), out.days.end());
  if (!failures.empty())
    out.note = fmt::format("학사일정 일부를 받지 못했습니다({})", fmt::join(failures, ", "));
  return out;
}

// An empty string counts as a given date and fails to parse; only two absent values select the
// school year. One date without the other is an error.
Result<std::pair<chr::year_month_day, chr::year_month_day>> resolve_date_range(
    const std::optional<std::string>& from, const std::optional<std::string>& to,
    chr::year_month_day today) {
  if (!from && !to) {
    // January and February belong to the school year begun the March before: 2026-01-10 gives
    // 2025-03-01 to 2026-02-28. `last` finds February 29 in leap years.
    chr::year start = today.month() >= chr::March ? today.year() : today.year() - chr::years(1);
    chr::year_month_day first = start / chr::March / chr::day(1);
    chr::year_month_day last{(start + chr::years(1)) / chr::February / chr::last};
    return std::pair{first, last};
  }
  if (from && to) {
    auto a = parse_dashed(*from);
    auto b = parse_dashed(*to);
    if (a && b && chr::sys_days(*a) <= chr::sys_days(*b)) return std::pair{*a, *b};
  }
  return fail(std::string(kRangeError));
}

// Text comparison matches date order because year, month and day have fixed widths. Only the start
// counts, so an event that began before `from` gives no row even if it runs into the range.
std::optional<CalendarItem> item_in_range(const Event& e, std::string_view from, std::string_view to,
                                          std::string_view label) {
  std::string_view start = e.start;
  if (start.size() < 10 || !char_boundary(start, 10)) return std::nullopt;
  std::string_view date = start.substr(0, 10);
  if (date < from || date > to) return std::nullopt;
  CalendarItem item;
  item.date = std::string(date);
  // The time is the five bytes after the separator, "09:30" in "2025-05-01T09:30". A shorter start
  // such as "2025-05-31T08" keeps its row but has no time.
  if (start.size() >= 16 && !e.all_day && char_boundary(start, 11) && char_boundary(start, 16))
    item.time = std::string(start.substr(11, 5));
  item.title = e.title;
  item.calendar = e.calendar;
  item.source = std::string(label);
  return item;
}

std::vector<CalendarItem> calendar_items_in_range(const std::vector<Event>& events,
                                                  std::string_view from, std::string_view to,
                                                  std::string_view label) {
  std::vector<CalendarItem> out;
  for (const auto& e : events)
    if (auto item = item_in_range(e, from, to, label)) out.push_back(std::move(*item));
  return out;
}

// The ordered JSON type keeps insertion order, so the order of these assignments is the order of
// the keys in the reply.
json calendar_item_to_json(const CalendarItem& item) {
  auto opt = [](const auto& v) { return v ? json(*v) : json(nullptr); };
  json out = json::object();
  out["date"] = item.date;
  out["time"] = opt(item.time);
  out["title"] = item.title;
  out["source"] = item.source;
  out["calendar"] = opt(item.calendar);
  out["id"] = opt(item.id);
  out["done"] = item.done;
  out["school"] = item.school;
  return out;
}

}  // namespace vellumar::school
