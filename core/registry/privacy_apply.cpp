#include "core/registry/privacy_apply.h"

#include "core/registry/privacy_edit.h"
#include "core/registry/privacy_plan.h"
#include "core/registry/write_config.h"
#include "core/workspace/config_target.h"

namespace vellumar::registry {
using workspace::ConfigTarget;

static RegistryResult<PrivacyRow> apply_one(const std::string& ai, const std::filesystem::path& file,
                                            const ConfigEdit& edit) {
  auto outcome = write_config_file(file, edit);
  if (!outcome) return std::unexpected(outcome.error());
  return PrivacyRow{ai, file, outcome->changed, outcome->backup};
}

RegistryResult<std::vector<PrivacyRow>> apply_privacy(const workspace::KnownDirs& dirs) {
  std::vector<PrivacyRow> rows;
  if (workspace::agent_present(ConfigTarget::ClaudeCode, dirs)) {
    auto row = apply_one("Claude Code", claude_settings_path(dirs.home),
                         [](const std::string& text) { return privacy_claude_edit(text); });
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
  if (workspace::agent_present(ConfigTarget::Codex, dirs)) {
    auto row = apply_one("Codex", workspace::agent_config_path(ConfigTarget::Codex, dirs),
                         [](const std::string& text) { return privacy_codex_edit(text); });
    if (!row) return std::unexpected(row.error());
    rows.push_back(std::move(*row));
  }
  return rows;
}

}  // namespace vellumar::registry
