#pragma once
// The four agent configuration targets, always handled in this order, where each keeps its
// configuration file on this PC, whether its agent is there at all, and the shape of a server
// entry written for it. Nothing is created here.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/workspace/known_dirs.h"

namespace vellumar::workspace {

enum class ConfigTarget { ClaudeCode, ClaudeDesktop, Antigravity, Codex };

inline constexpr std::array<ConfigTarget, 4> kConfigTargets = {
    ConfigTarget::ClaudeCode, ConfigTarget::ClaudeDesktop, ConfigTarget::Antigravity, ConfigTarget::Codex};

// How the target's file is read and written: JSON (Claude Code and Claude desktop), JSON with
// the Antigravity entry shape, or TOML (Codex).
enum class FileFlavour { Json = 0, AntigravityJson = 1, Toml = 2 };

// 0..3 in the order above.
std::size_t target_index(ConfigTarget target);
// "claude-code", "claude-desktop", "antigravity", "codex": the word reports carry.
std::string_view target_report_word(ConfigTarget target);
// "code", "desktop", "antigravity", "codex": the word the set-up choices use.
std::string_view target_setup_word(ConfigTarget target);
// "Claude Code", "Claude 데스크톱", "Antigravity", "Codex".
std::string_view target_label(ConfigTarget target);
FileFlavour target_flavour(ConfigTarget target);

// A target takes part when the chosen list is empty or holds its set-up word exactly.
bool target_chosen(const std::vector<std::string>& chosen, ConfigTarget target);

// The target's configuration file, whether it exists or not.
std::filesystem::path agent_config_path(ConfigTarget target, const KnownDirs& dirs);

// True when the target's agent is installed or has been used on this PC.
bool agent_present(ConfigTarget target, const KnownDirs& dirs);

// The server entry as written for the flavour: Antigravity drops "type", names "url"
// "serverUrl" and gets "disabled": false when it has no "disabled"; the others unchanged.
nlohmann::ordered_json entry_for_target(const nlohmann::ordered_json& entry, FileFlavour flavour);

}  // namespace vellumar::workspace
