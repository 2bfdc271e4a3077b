#pragma once
// Byte-level text checks shared by the JSON and TOML editors.
#include <string_view>

#include "core/workspace/utf8.h"

namespace vellumar::registry {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

using workspace::is_valid_utf8;

// True when the text is empty or holds only white space (Unicode white space included).
bool is_blank_text(std::string_view text);

// The text without a leading byte-order mark.
inline std::string_view strip_bom(std::string_view text) {
  return text.starts_with(kBom) ? text.substr(kBom.size()) : text;
}

}  // namespace vellumar::registry
