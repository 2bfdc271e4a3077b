#include "core/workspace/version_parse.h"

#include <charconv>
#include <vector>

namespace vellumar::workspace {

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::optional<Version> version_parse(std::string_view text) {
  if (text.empty() || text.find('!') != std::string_view::npos) return std::nullopt;
  size_t i = 0;
  while (i < text.size()) {
    if (!is_digit(text[i]) || (i > 0 && is_digit(text[i - 1]))) {
      ++i;
      continue;
    }
    std::vector<std::uint64_t> numbers;
    size_t pos = i;
    for (;;) {
      size_t end = pos;
      while (end < text.size() && is_digit(text[end])) ++end;
      std::uint64_t n = 0;
      auto [ptr, ec] = std::from_chars(text.data() + pos, text.data() + end, n);
      if (ec != std::errc()) return std::nullopt;  // too large for 64 bits
      numbers.push_back(n);
      pos = end;
      if (numbers.size() == 3) break;
      if (pos + 1 >= text.size() || text[pos] != '.' || !is_digit(text[pos + 1])) break;
      ++pos;
    }
    if (numbers.size() >= 2)
      return Version{numbers[0], numbers[1], numbers.size() > 2 ? numbers[2] : 0};
    i = pos;  // a lone number: scan on after it
  }
  return std::nullopt;
}

}  // namespace vellumar::workspace
