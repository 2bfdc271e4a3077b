#pragma once
// Where the agents' learning and telemetry settings are written, whether they already are,
// and what the teacher must switch off by hand in the accounts. Reads only.
#include <filesystem>
#include <string>
#include <vector>

#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct PrivacyFileRow {
  std::string ai;  // "Claude Code", "Codex"
  std::filesystem::path file;
  std::vector<std::string> what;
  bool present = false;
  bool done = false;
};

struct PrivacyAccountRow {
  std::string ai;
  std::string how;
  std::string url;
};

struct PrivacyPlan {
  std::vector<PrivacyFileRow> files;        // always two
  std::vector<PrivacyAccountRow> accounts;  // always three
};

// {home}/.claude/settings.json
std::filesystem::path claude_settings_path(const std::filesystem::path& home);

PrivacyPlan privacy_plan(const workspace::KnownDirs& dirs);

// {"files": [...], "accounts": [...]}, pretty-printed with two-space indentation.
std::string privacy_plan_json(const PrivacyPlan& plan);

}  // namespace vellumar::registry
