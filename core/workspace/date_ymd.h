#pragma once
#include <chrono>
#include <string>

namespace vellumar::workspace {

// "YYYY-MM-DD": four-digit year, two-digit month and day.
std::string date_ymd(std::chrono::year_month_day date);

}  // namespace vellumar::workspace
