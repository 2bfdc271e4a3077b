#pragma once
// Hides tokens and keys in agent texts before the teacher sees or the program stores them.
#include <string>
#include <string_view>

namespace vellumar::chat {

inline constexpr std::string_view kMasked = "〔가림〕";

// The text with every recognised token or long key-like run replaced by "〔가림〕".
std::string mask_secrets(std::string_view text);

}  // namespace vellumar::chat
