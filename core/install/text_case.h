#pragma once
#include <string>
#include <string_view>

namespace vellumar::install {

// Lower-cases every letter of any script (the system's own case table; ASCII rules where a
// POSIX system lacks the C.UTF-8 locale). Bytes that are not UTF-8 are kept as they are.
std::string to_lower_text(std::string_view text);

}  // namespace vellumar::install
