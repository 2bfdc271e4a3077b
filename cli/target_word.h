#pragma once
#include <optional>
#include <string_view>

namespace vellumar::cli {

// The agent target of `--target`: "code" 0, "desktop" 1, "antigravity" 2, "codex" 3 (exact).
std::optional<int> check_target_word(std::string_view word);

}  // namespace vellumar::cli
