#pragma once
// The pieces of the academic calendar's iCalendar export that carry the format's rules: runs of
// days with one name, TEXT escaping and line folding. The export command writes the file.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/academic.h"

namespace vellumar::school {

// Consecutive days with one name; `end` is the day after the last (exclusive, as iCalendar
// DATE ranges are).
struct AcademicSpan {
  std::chrono::year_month_day start;
  std::chrono::year_month_day end;
  std::string name;
  bool operator==(const AcademicSpan&) const = default;
};

// Merges each name's consecutive days, sorted by start and then name.
std::vector<AcademicSpan> academic_spans(const DayList& days);

// Backslash, ";" and "," escaped, a line feed as "\n", carriage returns dropped.
std::string ics_escape_text(std::string_view text);

// The line with CRLF and a space inserted so that no line holds more than 75 octets before its
// CRLF, never inside a UTF-8 character; ends with CRLF.
std::string ics_fold_line(std::string_view line);

}  // namespace vellumar::school
