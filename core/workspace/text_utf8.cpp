#include "core/workspace/text_utf8.h"

#include "core/workspace/ascii_text.h"

namespace vellumar::workspace {

bool has_unicode_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();)
    if (is_unicode_space(utf8_next(text, pos))) return true;
  return false;
}

std::string_view trim_unicode(std::string_view text) {
  // Only the ends are looked at, so a message of megabytes costs no more than a short one.
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t next = start;
    if (!is_unicode_space(utf8_next(text, next))) break;
    start = next;
  }
  std::size_t end = text.size();
  while (end > start) {
    // The character that ends at `end` begins at most three bytes before its last one; bytes
    // that do not decode there are no space (forward decoding would not find one either).
    std::size_t from = end - 1;
    while (from > start && end - from < 4 && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
      --from;
    std::size_t next = from;
    const char32_t c = utf8_next(text, next);
    if (next != end || !is_unicode_space(c)) break;
    end = from;
  }
  return text.substr(start, end - start);
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < count && pos < text.size(); ++n) utf8_next(text, pos);
  return std::string(text.substr(0, pos));
}

std::string truncate_bytes(std::string_view text, std::size_t max_bytes) {
  std::size_t pos = 0;
  for (std::size_t next = 0; pos < text.size(); pos = next) {
    next = pos;
    utf8_next(text, next);
    if (next > max_bytes) break;
  }
  return std::string(text.substr(0, pos));
}

std::string utf8_sanitize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    std::size_t at = pos;
    char32_t c = utf8_next(bytes, pos);
    if (c == U'\uFFFD' && pos - at == 1) out += "\xEF\xBF\xBD";
    else out.append(bytes.substr(at, pos - at));
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out) ch = ascii_lower(ch);
  return out;
}

}  // namespace vellumar::workspace
