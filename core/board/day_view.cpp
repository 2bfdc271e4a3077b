#include "core/board/day_view.h"

#include <nlohmann/json.hpp>

#include "core/board/board_file.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/work_folders.h"

namespace vellumar::board {
using json = nlohmann::ordered_json;

namespace {

// The cache with only the events that touch the days; texts "%Y-%m-%d..." compare as dates by
// their first ten bytes.
school::Cache events_between(const school::Cache& cache, const DayRange& days) {
  school::Cache kept;
  kept.fetched_at = cache.fetched_at;
  kept.calendars = cache.calendars;
  kept.error = cache.error;
  for (const school::Event& e : cache.events) {
    const std::string_view first = std::string_view(e.start).substr(0, 10);
    const std::string_view last = e.end ? std::string_view(*e.end).substr(0, 10) : first;
    if (first <= days.to && last >= days.from) kept.events.push_back(e);
  }
  return kept;
}

}  // namespace

TodayView collect_today(const workspace::KnownDirs& dirs, std::chrono::year_month_day date,
                        const std::optional<DayRange>& events) {
  const auto data = workspace::data_dir();
  TodayView view;
  view.drive = workspace::my_drive_dir();
  const auto roots = claude_roots(dirs);
  view.today = workspace::date_ymd(date);
  if (view.drive) view.sources = collect_sources(source_paths(*view.drive), data, date);
  view.board = JsonValue(read_board(data));
  view.sessions = collect_claude_sessions(roots);
  view.routines = collect_routines(roots);
  view.school = workspace::school_load(dirs.roaming);
  auto ical = school::cache_file_load(data / school::kIcalCacheFile, false);
  view.ical = events ? events_between(*ical, *events) : *ical;
  view.google = school::google_status_load(data);
  if (events) view.google.cache = events_between(view.google.cache, *events);
  return view;
}

json today_view_to_json(const TodayView& view) {
  json j = json::object();
  j["today"] = view.today;
  j["drive"] = view.drive ? json(view.drive->string()) : json(nullptr);
  j["sources"] = view.sources ? sources_to_json(*view.sources) : json(nullptr);
  j["board"] = view.board.get();
  json sessions = json::array();
  for (const ClaudeSession& s : view.sessions) sessions.push_back(claude_session_to_json(s));
  j["sessions"] = std::move(sessions);
  json routines = json::array();
  for (const Routine& r : view.routines) routines.push_back(routine_to_json(r));
  j["routines"] = std::move(routines);
  j["school"] = view.school ? workspace::school_to_json(*view.school) : json(nullptr);
  j["ical"] = school::cache_to_json(view.ical);
  j["google"] = school::google_status_to_json(view.google);
  return j;
}

}  // namespace vellumar::board
