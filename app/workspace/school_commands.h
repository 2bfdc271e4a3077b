#pragma once
// The school: search by name, the stored school with its class counts, and the school's day
// (today's view, the week's meals, one day's meals of any school).
#include <array>
#include <chrono>
#include <string>

#include "app/shell/command.h"
#include "core/workspace/profile.h"

namespace vellumar::app {

// The academic year of a day: its calendar year, the year before in January and February.
int academic_year_of(std::chrono::year_month_day day);

// The school with the class counts per grade of the academic year from NEIS, or the school as
// it came when any query fails or every grade has none.
workspace::School fetch_class_counts(workspace::School school, std::chrono::year_month_day today);

// Monday to Friday of the week (Monday to Sunday) that holds the day, as "%Y%m%d".
std::array<std::string, 5> school_week_days(std::chrono::year_month_day day);

Result<Json> school_search(const Json& args, CommandContext& ctx);
Result<Json> school_get(const Json& args, CommandContext& ctx);
Result<Json> school_save(const Json& args, CommandContext& ctx);
Result<Json> school_today(const Json& args, CommandContext& ctx);
Result<Json> school_week(const Json& args, CommandContext& ctx);
Result<Json> meal_of(const Json& args, CommandContext& ctx);

CommandTable school_commands();

}  // namespace vellumar::app
