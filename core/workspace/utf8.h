#pragma once
// UTF-8 checks for bytes that come from outside (stored blobs, other programs' output).
#include <string>
#include <string_view>

namespace vellumar::workspace {

bool is_valid_utf8(std::string_view bytes);

// The bytes with every invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace vellumar::workspace
