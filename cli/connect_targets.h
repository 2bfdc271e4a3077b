#pragma once
// The agent targets that register and module add work on.
#include <optional>
#include <string>
#include <vector>

#include "cli/cli_args.h"
#include "core/workspace/config_target.h"

namespace vellumar::cli {

// All four without `--target`; the named one with a known word; none for an unknown word.
std::optional<std::vector<workspace::ConfigTarget>> chosen_targets(const CliArgs& args);
// "모르는 AI 입니다: {} (code · desktop · antigravity · codex)".
std::string unknown_target_text(const std::string& word);

}  // namespace vellumar::cli
