#pragma once
// The Korean date notations in the teacher's work-session texts ("3. 4.(화)", "3. 4. ~ 8.",
// "2025. 3. 4."). Digits are ASCII only; white space is any Unicode white space, so that an
// ideographic space (U+3000) between month and day counts.
#include <re2/re2.h>

namespace vellumar::workspace {

struct KoreanDatePatterns {
  // Two days of one month joined by a middle dot, as in "3. 4.(화)·5.".
  // Groups: 1 month, 2 first day, 3 optional weekday in parentheses, 4 second day.
  RE2 two_days;
  // A range with a tilde, as in "3. 4.(화) ~ 8." or "3. 30. ~ 4. 2.".
  // Groups: 1 month, 2 first day, 3 optional weekday, 4 the number after the tilde, 5 present
  // when another number follows (then group 4 is the end month and the end day follows).
  RE2 range;
  // One date with an optional year, as in "2025. 3. 4." or "3. 4.".
  // Groups: 1 optional year, 2 month, 3 day.
  RE2 single;
};

// Compiled once per process on first use, then shared read-only by all threads.
const KoreanDatePatterns& korean_date_patterns();

}  // namespace vellumar::workspace
