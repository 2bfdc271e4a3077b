#include <cstdint>
#include <string>

#include "core/chat/chat_turn.h"
#include "platform/env.h"

namespace vellumar::chat {

std::uint64_t chat_no_answer_limit() {
  constexpr std::uint64_t kDefault = 90;
  if (!platform::get_env("VELLUMAR_TEST_VAULT")) return kDefault;
  std::string value = platform::get_env("VELLUMAR_TEST_CHAT_WAIT").value_or("");
  std::string_view digits = value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return kDefault;
  std::uint64_t n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kDefault;
    auto d = static_cast<std::uint64_t>(c - '0');
    if (n > (UINT64_MAX - d) / 10) return kDefault;  // too large to read
    n = n * 10 + d;
  }
  return n;
}

}  // namespace vellumar::chat
