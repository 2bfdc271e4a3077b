#include "cli/unicode_text.h"

#include "core/workspace/utf8.h"

namespace vellumar::cli {

using workspace::is_unicode_space;
using workspace::utf8_next;

bool is_valid_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    if (static_cast<unsigned char>(text[pos]) < 0x80) {
      ++pos;  // the common case on a JSON-RPC line
      continue;
    }
    std::size_t start = pos;
    // A real U+FFFD takes three bytes; one byte means the sequence was broken.
    if (utf8_next(text, pos) == U'\uFFFD' && pos == start + 1) return false;
  }
  return true;
}

std::string_view trim_start_white_space(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!is_unicode_space(utf8_next(text, next))) break;
    pos = next;
  }
  return text.substr(pos);
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_start_white_space(text);
  std::size_t end = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    if (!is_unicode_space(utf8_next(text, pos))) end = pos;
  }
  return text.substr(0, end);
}

}  // namespace vellumar::cli
