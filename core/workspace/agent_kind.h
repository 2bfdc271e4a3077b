#pragma once
#include <optional>
#include <string_view>

namespace vellumar::workspace {

// The three chat agents, in this order everywhere; written "claude", "codex", "antigravity".
enum class AgentKind { Claude, Codex, Antigravity };

}  // namespace vellumar::workspace
