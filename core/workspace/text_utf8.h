#pragma once
// Small UTF-8 text helpers shared by the workspace records: trimming by Unicode white space,
// cutting to a number of characters, and repairing bytes that are not valid UTF-8.
#include <cstddef>
#include <string>
#include <string_view>

namespace vellumar::workspace {

// True for the code points that count as white space in Unicode.
bool is_unicode_space(char32_t c);
// True when any character of valid UTF-8 text is white space.
bool has_unicode_space(std::string_view text);
// Drops Unicode white space at both ends.
std::string_view trim_unicode(std::string_view text);
// Keeps at most `count` characters (Unicode scalar values) of valid UTF-8 text.
std::string truncate_chars(std::string_view text, std::size_t count);
// The number of characters (Unicode scalar values) in valid UTF-8 text.
std::size_t char_count(std::string_view text);
// Replaces every byte sequence that is not valid UTF-8 with U+FFFD.
std::string utf8_sanitize(std::string_view bytes);
// Lower-cases ASCII letters only; other bytes are kept.
std::string ascii_lower(std::string_view text);

}  // namespace vellumar::workspace
