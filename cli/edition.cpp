#include "cli/edition.h"

namespace vellumar::cli {

std::string_view edition_agent_name(int edition) {
  return edition == 1 ? "Antigravity" : edition == 2 ? "Codex" : "Claude";
}

std::string_view edition_json_word(int edition) {
  return edition == 1 ? "gemini" : edition == 2 ? "gpt" : "claude";
}

}  // namespace vellumar::cli
