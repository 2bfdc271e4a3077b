#include "cli/connect_targets.h"

#include <fmt/format.h>

#include "cli/target_word.h"

namespace vellumar::cli {
using workspace::ConfigTarget;

std::optional<std::vector<ConfigTarget>> chosen_targets(const CliArgs& args) {
  if (!args.target)
    return std::vector<ConfigTarget>(workspace::kConfigTargets.begin(), workspace::kConfigTargets.end());
  std::optional<int> index = check_target_word(*args.target);
  if (!index) return std::nullopt;
  return std::vector<ConfigTarget>{workspace::kConfigTargets[static_cast<size_t>(*index)]};
}

std::string unknown_target_text(const std::string& word) {
  return fmt::format("모르는 AI 입니다: {} (code · desktop · antigravity · codex)", word);
}

}  // namespace vellumar::cli
