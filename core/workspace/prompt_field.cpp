#include "core/workspace/prompt_field.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

#include <utf8proc.h>

#include "core/workspace/utf8.h"

namespace vellumar::workspace {

namespace {

// Besides the control characters (NEL among them), the Unicode line and paragraph separators.
bool breaks_line(char32_t c) { return is_unicode_control(c) || c == 0x2028 || c == 0x2029; }

// Square brackets and those that read as them: the full-width and vertical forms, and the
// lenticular, tortoise-shell and white brackets of East Asian text.
constexpr std::pair<char32_t, char32_t> kBrackets[] = {
    {U'[', U']'},           {U'\uFF3B', U'\uFF3D'}, {U'\uFE47', U'\uFE48'}, {U'\u3010', U'\u3011'},
    {U'\u3014', U'\u3015'}, {U'\u3016', U'\u3017'}, {U'\u3018', U'\u3019'}, {U'\u301A', U'\u301B'},
    {U'\u27E6', U'\u27E7'}, {U'\u2045', U'\u2046'}, {U'\uFE5D', U'\uFE5E'}, {U'\uFE3B', U'\uFE3C'},
};
bool opens(char32_t c) {
  return std::any_of(std::begin(kBrackets), std::end(kBrackets), [c](const auto& b) { return b.first == c; });
}
bool closes(char32_t c) {
  return std::any_of(std::begin(kBrackets), std::end(kBrackets), [c](const auto& b) { return b.second == c; });
}

// The group's text as it reads: in Unicode's compatibility form (NFKC: full-width letters as
// letters, jamo as syllables), letter case folded, and without white space, zero-width and
// other format characters, which show nothing.
std::string squeezed(std::string_view text) {
  const std::string valid = utf8_lossy(text);
  utf8proc_uint8_t* mapped = nullptr;
  const utf8proc_ssize_t n =
      utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(valid.data()), static_cast<utf8proc_ssize_t>(valid.size()),
                   &mapped, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE | UTF8PROC_COMPAT |
                                                           UTF8PROC_CASEFOLD | UTF8PROC_IGNORE));
  const std::unique_ptr<utf8proc_uint8_t, decltype(&std::free)> owned(mapped, &std::free);
  const std::string_view form =
      n >= 0 ? std::string_view(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(n)) : valid;
  std::string out;
  for (std::size_t pos = 0; pos < form.size();) {
    const std::size_t from = pos;
    const char32_t c = utf8_next(form, pos);
    if (is_unicode_space(c) || breaks_line(c)) continue;
    if (utf8proc_category(static_cast<utf8proc_int32_t>(c)) == UTF8PROC_CATEGORY_CF) continue;
    out.append(form.substr(from, pos - from));
  }
  return out;
}

// A group left open reads as a marker already when it begins like one.
bool is_marker(std::string_view inside, bool closed) {
  const std::string s = squeezed(inside);
  if (s.starts_with("vellumar")) return true;
  if (closed) return s == "선생님글" || s == "질문";
  return s.starts_with("선생님글") || s.starts_with("질문");
}

// Where the group opened just before `open_end` closes, or npos when another opens first or
// none closes.
std::size_t closing_of(std::string_view text, std::size_t open_end) {
  for (std::size_t pos = open_end; pos < text.size();) {
    const std::size_t from = pos;
    const char32_t c = utf8_next(text, pos);
    if (closes(c)) return from;
    if (opens(c)) break;
  }
  return std::string_view::npos;
}

}  // namespace

std::string prompt_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  std::size_t marker_close = std::string_view::npos;  // the closing bracket to turn round
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t from = pos;
    const char32_t c = utf8_next(text, pos);
    if (breaks_line(c)) {
      gap = true;
      continue;
    }
    if (gap && !out.empty() && out.back() != ' ' && c != U' ') out += ' ';
    gap = false;
    if (opens(c)) {
      const std::size_t close_at = closing_of(text, pos);
      const bool closed = close_at != std::string_view::npos;
      if (is_marker(text.substr(pos, (closed ? close_at : text.size()) - pos), closed)) {
        out += '(';
        marker_close = close_at;
        continue;
      }
    } else if (from == marker_close) {
      out += ')';
      continue;
    }
    if (c == U'\uFFFD' && pos - from == 1) out += "\xEF\xBF\xBD";
    else out.append(text.substr(from, pos - from));
  }
  return out;
}

}  // namespace vellumar::workspace
