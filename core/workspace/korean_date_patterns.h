#pragma once
// The Korean date notations in the teacher's work-session texts ("3. 4.(화)", "3. 4. ~ 8.",
// "2025. 3. 4."). Digits are ASCII only; white space is any Unicode white space, so that an
// ideographic space (U+3000) between month and day counts.
#include <re2/re2.h>

namespace vellumar::workspace {

struct KoreanDatePatterns {
  // One date with an optional year, as in "2025. 3. 4." or "3. 4.".
  // Groups: 1 optional year, 2 month, 3 day.
  RE2 single;
  // What may follow a date to make it a pair ("(화)·5.", "·4. 1.") or a range ("(화) ~ 8.",
  // " ~ 4. 2.", " ~ 2027. 1. 2."), read from the end of the first date.
  // Groups: 1 optional weekday in parentheses (at most 32 characters inside them, so that an
  // unclosed bracket is not searched to the end of the text after every date); a second date
  // of its own: 2 optional year, 3 month, 4 day; or only a day: 5 the day, 6 present when
  // another number follows (then the number was a month whose day does not read, and there is
  // no second date).
  RE2 second;
};

// Compiled once per process on first use, then shared read-only by all threads.
const KoreanDatePatterns& korean_date_patterns();

}  // namespace vellumar::workspace
