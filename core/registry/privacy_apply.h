#pragma once
// Switching the agents' telemetry and feedback off in their own settings files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct PrivacyRow {
  std::string ai;  // "Claude Code", "Codex"
  std::filesystem::path file;
  bool written = false;                         // false: every setting was already there
  std::optional<std::filesystem::path> backup;  // taken before the write
  // Why the settings did not go in (nothing was written), in the teacher's words.
  std::optional<std::string> error;
};

// Claude Code's settings.json and Codex's config.toml, for the agents present, through the safe
// write: one row per file, a file that cannot be read, patched or written carrying its error
// while the other is still done. A settings.json that Claude Code itself would pass over (a
// comment, a trailing comma) is left as it is and said to be one.
std::vector<PrivacyRow> apply_privacy(const workspace::KnownDirs& dirs);

}  // namespace vellumar::registry
