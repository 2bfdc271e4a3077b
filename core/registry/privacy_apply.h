#pragma once
// Switching the agents' telemetry and feedback off in their own settings files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/registry/registry_error.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct PrivacyRow {
  std::string ai;  // "Claude Code", "Codex"
  std::filesystem::path file;
  bool written = false;                         // false: every setting was already there
  std::optional<std::filesystem::path> backup;  // taken before the write
};

// Claude Code's settings.json and Codex's config.toml, for the agents present, through the
// safe write; a file that cannot be read or patched ends the call with its error.
[[nodiscard]] RegistryResult<std::vector<PrivacyRow>> apply_privacy(const workspace::KnownDirs& dirs);

}  // namespace vellumar::registry
