#pragma once
// Unicode character classes from the system's own tables.

namespace vellumar::platform {

// A letter or a digit of any script.
bool is_unicode_alnum(char32_t cp);

// The small letter of any script's capital (the letter itself where it has none), by the
// system's own case table: the C runtime's on one system would fold only ASCII.
char32_t to_unicode_lower(char32_t cp);

}  // namespace vellumar::platform
