#include "core/workspace/agent_from_name.h"

namespace vellumar::workspace {

std::optional<AgentKind> agent_from_name(std::string_view text) {
  for (AgentKind kind : {AgentKind::Claude, AgentKind::Codex, AgentKind::Antigravity})
    if (text == agent_word(kind)) return kind;
  return std::nullopt;
}

}  // namespace vellumar::workspace
