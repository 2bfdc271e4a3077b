#pragma once
// Small UTF-8 readers for checks on outside text.
#include <cstddef>
#include <string>
#include <string_view>

namespace vellumar::workspace {

// Reads one code point at `pos` and moves `pos` past it; a byte that does not start a valid
// sequence gives U+FFFD and moves one byte.
char32_t utf8_next(std::string_view text, std::size_t& pos);

// The number of code points (Unicode scalar values), each invalid byte counting as one.
std::size_t utf8_length(std::string_view text);

// Unicode White_Space.
bool is_unicode_space(char32_t c);
// The C0 and C1 control characters and DEL.
bool is_unicode_control(char32_t c);

// True when every byte belongs to a well-formed sequence.
bool is_valid_utf8(std::string_view bytes);

// The bytes with every invalid byte replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vellumar::workspace
