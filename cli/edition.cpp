#include "cli/edition.h"

namespace vellumar::cli {

std::optional<int> edition_from_word(std::string_view word) {
  if (word == "claude") return 0;
  if (word == "gemini" || word == "antigravity") return 1;
  if (word == "gpt" || word == "codex") return 2;
  return std::nullopt;
}

std::string_view edition_agent_name(int edition) {
  return edition == 1 ? "Antigravity" : edition == 2 ? "Codex" : "Claude";
}

std::string_view edition_json_word(int edition) {
  return edition == 1 ? "gemini" : edition == 2 ? "gpt" : "claude";
}

}  // namespace vellumar::cli
