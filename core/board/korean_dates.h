#pragma once
// Dates written the Korean way ("3. 2.", "2026. 11. 3.", "3. 2.(월)·4.(수)", "12. 24. ~ 26.")
// read out of free text. A date without a year belongs to the school year (March to February)
// of a reference date.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::board {

// The dates found, as "YYYY-MM-DD", in text order. Only month 1..12 and day 1..31 are checked,
// so "2. 30." gives a text that names no real day.
std::vector<std::string> extract_dates(std::string_view text,
                                       std::chrono::year_month_day reference);

// The year, minus 1 in January and February.
int school_year(std::chrono::year_month_day date);

}  // namespace vellumar::board
