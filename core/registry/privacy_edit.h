#pragma once
// The agents' telemetry and feedback switches, set in their own settings files as text edits.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/registry/registry_error.h"

namespace vellumar::registry {

// Members of Claude Code's "env", each set to the text "1", in this order.
inline constexpr std::array<std::string_view, 4> kClaudePrivacyEnv{
    "DISABLE_TELEMETRY", "DISABLE_ERROR_REPORTING", "DISABLE_FEEDBACK_COMMAND",
    "CLAUDE_CODE_DISABLE_FEEDBACK_SURVEY"};
// Codex tables whose "enabled" is set to false, in this order.
inline constexpr std::array<std::string_view, 2> kCodexPrivacyTables{"analytics", "feedback"};

// Why Claude Code cannot read its settings text, which it reads as strict JSON and passes over
// whole when it holds a comment or a trailing comma ("3 째 줄에 주석"); none when it can (a
// blank text included: the program writes it whole).
std::optional<std::string> claude_settings_strict_fault(std::string_view text);

// Claude Code's settings.json with the four members set; every other byte unchanged.
[[nodiscard]] RegistryResult<std::string> privacy_claude_edit(std::string_view text);

// Codex's config.toml with "enabled = false" in both tables, added where missing; refused
// when a table is written at the top level as a key.
[[nodiscard]] RegistryResult<std::string> privacy_codex_edit(std::string_view text);

// Whether the texts already hold every setting (the plan's "done").
bool claude_privacy_done(std::string_view text);
bool codex_privacy_done(std::string_view text);

}  // namespace vellumar::registry
