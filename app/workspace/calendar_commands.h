#pragma once
// The calendar tab's range: the teacher's board todos, the school's academic calendar and the
// cached Google and iCal events, merged into one ordered list of rows.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/shell/command.h"
#include "core/workspace/profile.h"

namespace vellumar::app {

// The title with every run of Unicode white space made one space and none at the ends.
std::string normalize_spaces(std::string_view text);

// (date text, title with white space normalised): how a board todo and an academic day are
// recognised as the same item.
using MatchKey = std::pair<std::string, std::string>;
MatchKey match_key(std::string_view date, std::string_view title);

// {items, school_name, school_error} over the given data folder and day.
Json merge_calendar_items_at(const std::filesystem::path& data,
                             const std::optional<workspace::School>& school,
                             std::chrono::year_month_day from, std::chrono::year_month_day to,
                             std::chrono::year_month_day today);
// The same with the data folder and today's local date.
Json merge_calendar_items(const std::optional<workspace::School>& school,
                          std::chrono::year_month_day from, std::chrono::year_month_day to);

// from, to (texts, required)
[[nodiscard]] Result<Json> calendar_range(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app
