#include "cli/target_word.h"

#include <array>

namespace vellumar::cli {

std::optional<int> check_target_word(std::string_view word) {
  static constexpr std::array<std::string_view, 4> kWords = {"code", "desktop", "antigravity",
                                                             "codex"};
  for (size_t i = 0; i < kWords.size(); ++i)
    if (word == kWords[i]) return static_cast<int>(i);
  return std::nullopt;
}

}  // namespace vellumar::cli
