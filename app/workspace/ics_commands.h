#pragma once
// The academic calendar of a range written as an iCalendar file on the teacher's desktop.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/command.h"
#include "core/school/ical_export.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/profile.h"

namespace vellumar::app {

// The whole file: folded CRLF lines, one DTSTAMP (`stamp`, UTC) for every event.
std::string school_ics_text(std::string_view calendar_name,
                            const std::vector<school::AcademicSpan>& spans,
                            std::chrono::system_clock::time_point stamp);

// The folder the file goes to: the user's desktop folder when it is a folder, else the home
// folder itself.
std::filesystem::path ics_target_dir(const workspace::KnownDirs& dirs);

// "학사일정 <today>.ics", or the first free "학사일정 <today> (n).ics" for n from 2 to 999.
std::filesystem::path ics_file_name(const std::filesystem::path& dir, std::chrono::year_month_day today);

// {path, days, events, error}
[[nodiscard]] Result<Json> write_school_ics(const workspace::KnownDirs& dirs,
                                            const std::optional<workspace::School>& school,
                                            std::chrono::year_month_day from,
                                            std::chrono::year_month_day to);

// from, to (text or null; both none: the current school year)
[[nodiscard]] Result<Json> ics_export(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app
