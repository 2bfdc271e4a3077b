#pragma once
// The school's academic calendar: one NEIS month at a time with a cache file per month in the
// data folder's "학교 DB" folder ("학사일정 <first day>.json"), the days of a date range, the
// default range of a command (the school year), and the merged calendar's rows for events.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/school/calendar_cache.h"
#include "core/school/neis.h"
#include "core/workspace/profile.h"
#include "platform/result.h"

namespace vellumar::school {

// `date` is NEIS's "%Y%m%d" text unchanged; `name` is trimmed and never empty.
struct AcademicDay {
  std::string date;
  std::string name;
  bool operator==(const AcademicDay&) const = default;
};

using DayList = std::vector<std::pair<std::chrono::year_month_day, std::string>>;

struct AcademicDays {
  DayList days;                     // sorted by date, then name; no repeats
  std::optional<std::string> note;  // names the months that could not be had
};

// One row of the merged calendar (the calendar range command's reply).
struct CalendarItem {
  std::optional<std::int64_t> id;  // the board todo's id
  std::string date;                // "%Y-%m-%d"
  std::string title;
  std::optional<std::string> time;  // "%H:%M"
  std::optional<std::string> calendar;
  std::string source;  // "mine", "school", "google", "ical"
  bool done = false;
  bool school = false;
  bool operator==(const CalendarItem&) const = default;
};

// The local wall-clock time now, through the platform's one time-zone seam.
std::chrono::local_seconds local_now();
std::chrono::year_month_day local_today();

// "%Y%m%d" of a date.
std::string date_compact(std::chrono::year_month_day date);
// Eight ASCII digits forming a real date.
std::optional<std::chrono::year_month_day> parse_compact_date(std::string_view text);

nlohmann::ordered_json academic_days_to_json(const std::vector<AcademicDay>& days);
// Both keys required in each object; none when anything is missing.
std::optional<std::vector<AcademicDay>> academic_days_from_json(const nlohmann::ordered_json& value);

// base/학교 DB/학사일정 <first>.json
std::filesystem::path academic_cache_path(const std::filesystem::path& base,
                                          std::chrono::year_month_day first);

// The days from `first` to `first` plus 31 days: the cache file when it reads, else NEIS
// ("SchoolSchedule"), cached also when empty.
[[nodiscard]] Result<std::vector<AcademicDay>> academic_month(const std::filesystem::path& base,
                                                              const workspace::School& school,
                                                              std::chrono::year_month_day first,
                                                              NeisView* view = nullptr);

// Every academic day from `from` to `to`, both included, month by month; a month's cache whose
// window reaches today lives one day; a failed month keeps its old cache and is named in the note.
AcademicDays academic_days(const std::filesystem::path& base,
                           const std::optional<workspace::School>& school,
                           std::chrono::year_month_day from, std::chrono::year_month_day to,
                           std::chrono::year_month_day today);

// Both absent: the school year of `today` (March 1 to the end of February); both present:
// "%Y-%m-%d" texts with from not after to; otherwise "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저)."
[[nodiscard]] Result<std::pair<std::chrono::year_month_day, std::chrono::year_month_day>>
resolve_date_range(const std::optional<std::string>& from, const std::optional<std::string>& to,
                   std::chrono::year_month_day today);

// The row of an event whose start date lies from `from` to `to` ("%Y-%m-%d", compared as texts).
std::optional<CalendarItem> item_in_range(const Event& event, std::string_view from,
                                          std::string_view to, std::string_view label);
std::vector<CalendarItem> calendar_items_in_range(const std::vector<Event>& events,
                                                  std::string_view from, std::string_view to,
                                                  std::string_view label);

// Keys in the order date, time, title, source, calendar, id, done, school; null when absent.
nlohmann::ordered_json calendar_item_to_json(const CalendarItem& item);

}  // namespace vellumar::school
