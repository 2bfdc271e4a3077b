#pragma once
// The three agents, in the fixed order of every search and list.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumar::workspace {

// Written "claude", "codex", "antigravity".
enum class AgentKind : std::uint8_t { Claude, Codex, Antigravity };

// The word that stands for the agent wherever it crosses the front end or a file ("ai").
constexpr std::string_view agent_word(AgentKind kind) {
  switch (kind) {
    case AgentKind::Claude: return "claude";
    case AgentKind::Codex: return "codex";
    case AgentKind::Antigravity: return "antigravity";
  }
  return "";
}

}  // namespace vellumar::workspace
