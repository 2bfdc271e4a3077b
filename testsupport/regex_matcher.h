#pragma once
// A regular-expression matcher with the full ECMAScript syntax on every system: gtest's own
// MatchesRegex knows only simple expressions on Windows (no {n}, no groups).
#include <regex>
#include <string>

#include <gmock/gmock.h>

namespace vellumar::testing {

// `text` with every character that means something in a regular expression escaped, for a
// path inside a pattern (a Windows path's backslashes included).
inline std::string regex_escaped(const std::string& text) {
  static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
  return std::regex_replace(text, special, R"(\$&)");
}

MATCHER_P(FullyMatchesRegex, pattern, "fully matches the regular expression " + std::string(pattern)) {
  return std::regex_match(std::string(arg), std::regex(std::string(pattern)));
}

}  // namespace vellumar::testing
