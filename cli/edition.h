#pragma once
// The kit edition words of the set-up and kit commands.
#include <string_view>

namespace vellumar::cli {

// The agent name of an edition in the kit reply: "Claude", "Antigravity", "Codex".
std::string_view edition_agent_name(int edition);
// The edition's word in the kit's JSON reply: "claude", "gemini", "gpt".
std::string_view edition_json_word(int edition);

}  // namespace vellumar::cli
