#include "core/workspace/text_utf8.h"

#include <optional>

namespace vellumar::workspace {

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
         c == 0x205F || c == 0x3000;
}

namespace {

// Decodes one code point at `pos`; none when the bytes there are not valid UTF-8.
std::optional<char32_t> decode(std::string_view s, std::size_t pos, std::size_t& len) {
  auto b = static_cast<unsigned char>(s[pos]);
  if (b < 0x80) { len = 1; return b; }
  std::size_t n;
  char32_t c, min;
  if ((b & 0xE0) == 0xC0) { n = 2; c = b & 0x1F; min = 0x80; }
  else if ((b & 0xF0) == 0xE0) { n = 3; c = b & 0x0F; min = 0x800; }
  else if ((b & 0xF8) == 0xF0) { n = 4; c = b & 0x07; min = 0x10000; }
  else return std::nullopt;
  if (pos + n > s.size()) return std::nullopt;
  for (std::size_t i = 1; i < n; ++i) {
    auto cont = static_cast<unsigned char>(s[pos + i]);
    if ((cont & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (cont & 0x3F);
  }
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  len = n;
  return c;
}

// The start of the last character of s (s not empty, valid UTF-8).
std::size_t last_char_start(std::string_view s) {
  std::size_t i = s.size() - 1;
  while (i > 0 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::string_view trim_unicode(std::string_view text) {
  std::size_t len = 0;
  while (!text.empty()) {
    auto c = decode(text, 0, len);
    if (!c || !is_unicode_space(*c)) break;
    text.remove_prefix(len);
  }
  while (!text.empty()) {
    std::size_t start = last_char_start(text);
    auto c = decode(text, start, len);
    if (!c || start + len != text.size() || !is_unicode_space(*c)) break;
    text.remove_suffix(len);
  }
  return text;
}

bool has_unicode_space(std::string_view text) {
  std::size_t len = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += len) {
    auto c = decode(text, pos, len);
    if (!c) { len = 1; continue; }
    if (is_unicode_space(*c)) return true;
  }
  return false;
}

std::size_t char_count(std::string_view text) {
  std::size_t n = 0;
  for (char ch : text)
    if ((static_cast<unsigned char>(ch) & 0xC0) != 0x80) ++n;
  return n;
}

std::string truncate_chars(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
    if (seen == count) return std::string(text.substr(0, i));
    ++seen;
  }
  return std::string(text);
}

std::string utf8_sanitize(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0, len = 0;
  while (pos < bytes.size()) {
    if (decode(bytes, pos, len)) {
      out.append(bytes.substr(pos, len));
      pos += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++pos;
    }
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

}  // namespace vellumar::workspace
