#pragma once
// "YYYY-MM-DD" date texts as the board, the day view and the briefs keep and compare them.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar::board {

// Exactly "YYYY-MM-DD" naming a real calendar day; none for anything else.
std::optional<std::chrono::year_month_day> parse_ymd(std::string_view text);

// The date n days later as "YYYY-MM-DD"; a text that is not such a date comes back unchanged.
std::string date_add_days(const std::string& date, long long n);

// b minus a in days; none when either is not a "YYYY-MM-DD" date.
std::optional<long long> days_between_dates(std::string_view a, std::string_view b);

// 0 Sunday .. 6 Saturday.
unsigned weekday_index(std::chrono::year_month_day date);

}  // namespace vellumar::board
