#pragma once
// The teacher's day in one blocking call: the board, the dated work files, the Claude desktop
// sessions and routines, the saved school and both calendar caches. Only reads (the data
// folder is created when missing, and parsed session files are kept per process).
#include <chrono>
#include <filesystem>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/board/claude_sessions.h"
#include "core/board/dated_sources.h"
#include "core/board/json_value.h"
#include "core/school/calendar_cache.h"
#include "core/school/google_calendar.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/profile.h"

namespace vellumar::board {

struct TodayView {
  std::string today;
  std::optional<std::filesystem::path> drive;
  std::optional<Sources> sources;  // none exactly when there is no drive
  JsonValue board;                 // the document as read_board gives it
  std::vector<ClaudeSession> sessions;
  std::vector<Routine> routines;
  std::optional<workspace::School> school;
  school::Cache ical;
  school::GoogleStatus google;
};

// Days "%Y-%m-%d" to "%Y-%m-%d", both included.
struct DayRange {
  std::string from;
  std::string to;
};

// With `events`, both calendar caches keep only the events that touch those days: a view for
// the days a window shows, not the whole caches.
TodayView collect_today(const workspace::KnownDirs& dirs, std::chrono::year_month_day date,
                        const std::optional<DayRange>& events = std::nullopt);

// today, drive, sources, board, sessions, routines, school, ical, google; absent values null.
nlohmann::ordered_json today_view_to_json(const TodayView& view);

}  // namespace vellumar::board
