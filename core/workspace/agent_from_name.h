#pragma once
#include <optional>
#include <string_view>

#include "core/workspace/agent_kind.h"

namespace vellumar::workspace {

// "claude", "codex" or "antigravity", exactly (lower case); none for any other text.
std::optional<AgentKind> agent_from_name(std::string_view text);

}  // namespace vellumar::workspace
