#include "core/workspace/korean_date_patterns.h"

#include <cstdlib>
#include <string>

namespace vellumar::workspace {

namespace {

// RE2's own \s is ASCII only; this is Unicode White_Space.
constexpr const char* kSpace =
    R"([\t\n\v\f\r \x{85}\x{A0}\x{1680}\x{2000}-\x{200A}\x{2028}\x{2029}\x{202F}\x{205F}\x{3000}])";

std::string with_spaces(std::string pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern.compare(i, 2, R"(\s)") == 0) {
      out += kSpace;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

RE2::Options utf8_options() {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingUTF8);
  o.set_log_errors(false);
  return o;
}

}  // namespace

const KoreanDatePatterns& korean_date_patterns() {
  static const KoreanDatePatterns patterns{
      RE2(with_spaces(R"((?:(\d{4})\.\s*)?(\d{1,2})\.\s*(\d{1,2})\.)"), utf8_options()),
      // A middle dot stands without spaces around it; a tilde may have them.
      RE2(with_spaces(R"((\([^)]{0,32}\))?(?:·|\s*~\s*)(?:(?:(\d{4})\.\s*)?(\d{1,2})\.\s*(\d{1,2})\.|(\d{1,2})\.(\s*\d)?))"),
          utf8_options()),
  };
  // The texts are the program's own: one that does not compile is a build fault.
  if (!patterns.single.ok() || !patterns.second.ok()) std::abort();
  return patterns;
}

}  // namespace vellumar::workspace
