#pragma once
#include <string>
#include <string_view>

namespace vellumar::install {

// Lower-cases every letter (Unicode rules of the C.UTF-8 locale; ASCII rules when that locale
// is missing). Bytes that are not UTF-8 are kept as they are.
std::string to_lower_text(std::string_view text);

}  // namespace vellumar::install
