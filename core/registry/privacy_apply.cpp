#include "core/registry/privacy_apply.h"

#include <fmt/format.h>

#include "core/registry/config_check.h"
#include "core/registry/privacy_edit.h"
#include "core/registry/privacy_plan.h"
#include "core/registry/registry_error.h"
#include "core/registry/write_config.h"
#include "core/workspace/config_target.h"

namespace vellumar::registry {
using workspace::ConfigTarget;

namespace {

PrivacyRow apply_one(const std::string& ai, const std::filesystem::path& file,
                     const ConfigEdit& edit, const ConfigCheck& check) {
  auto outcome = write_config_file(file, edit, WriteHooks{}, check);
  if (!outcome) return PrivacyRow{ai, file, false, std::nullopt, registry_error_text(outcome.error())};
  return PrivacyRow{ai, file, outcome->changed, outcome->backup, std::nullopt};
}

// Claude Code reads its settings as strict JSON: variables added to a file it passes over would
// be reported as set while its telemetry stays on.
RegistryResult<std::string> claude_edit(const std::string& text) {
  if (auto fault = claude_settings_strict_fault(text))
    return std::unexpected(RegistryError::shape(fmt::format(
        "Claude Code 가 이 파일을 읽지 못합니다({}) — 그 자리를 고치기 전에는 이 설정이 먹지 않습니다",
        *fault)));
  return privacy_claude_edit(text);
}

}  // namespace

std::vector<PrivacyRow> apply_privacy(const workspace::KnownDirs& dirs) {
  std::vector<PrivacyRow> rows;
  if (workspace::agent_present(ConfigTarget::ClaudeCode, dirs))
    rows.push_back(apply_one("Claude Code", claude_settings_path(dirs.home), claude_edit,
                             json_config_check()));
  if (workspace::agent_present(ConfigTarget::Codex, dirs))
    rows.push_back(apply_one("Codex", workspace::agent_config_path(ConfigTarget::Codex, dirs),
                             [](const std::string& text) { return privacy_codex_edit(text); },
                             toml_config_check()));
  return rows;
}

}  // namespace vellumar::registry
