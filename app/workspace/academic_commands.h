#pragma once
// The school's academic-calendar days of a range put on the status board as the teacher's own
// todos, each day once, none for days already past.
#include <chrono>
#include <filesystem>
#include <optional>

#include "app/shell/command.h"
#include "core/workspace/profile.h"

namespace vellumar::app {

// {added, skipped, past, error} over the given data folder and day.
[[nodiscard]] Result<Json> add_academic_days_at(const std::filesystem::path& data,
                                                const std::optional<workspace::School>& school,
                                                std::chrono::year_month_day from,
                                                std::chrono::year_month_day to,
                                                std::chrono::year_month_day today);
[[nodiscard]] Result<Json> add_academic_days(const std::optional<workspace::School>& school,
                                             std::chrono::year_month_day from,
                                             std::chrono::year_month_day to);

// from, to (text or null; both none: the current school year)
[[nodiscard]] Result<Json> academic_add(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app
