#pragma once
// Dates written the Korean way ("3. 2.", "2026. 11. 3.", "3. 2.(월)·4.(수)", "12. 24. ~ 26.")
// read out of free text. A date without a year belongs to the school year (March to February)
// of a reference date.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::board {

// The dates found, as "YYYY-MM-DD", in text order: every date of a "·" list ("2. 16.·17.·18.")
// and both ends of a "~" range. A date that names no real day ("2. 30.") is left out. A date
// with its own month takes its year as a date alone does, or from the list's date that names
// one ("5. 25.(월)·5. 5.(화)" are both of the school year); only a bare day after "·" and the
// end of a range come after the date before them.
std::vector<std::string> extract_dates(std::string_view text,
                                       std::chrono::year_month_day reference);

// The same, but a range gives every day from its start to its end (one longer than a year, or
// past some ten years of such days in one text, gives only its ends): the days a row of
// holidays takes off.
std::vector<std::string> extract_days(std::string_view text, std::chrono::year_month_day reference);

// The year, minus 1 in January and February.
int school_year(std::chrono::year_month_day date);

}  // namespace vellumar::board
