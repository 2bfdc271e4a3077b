#pragma once
// The kit edition words of the set-up and kit commands.
#include <optional>
#include <string_view>

namespace vellumar::cli {

// "claude" 0; "gemini", "antigravity" 1; "gpt", "codex" 2; compared whole, byte for byte.
std::optional<int> edition_from_word(std::string_view word);

// The agent name of an edition in the kit reply: "Claude", "Antigravity", "Codex".
std::string_view edition_agent_name(int edition);
// The edition's word in the kit's JSON reply: "claude", "gemini", "gpt".
std::string_view edition_json_word(int edition);

}  // namespace vellumar::cli
