#pragma once
// Codex's "exec --json" lines as chat events.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/chat/chat_event.h"

namespace vellumar::chat {

std::vector<ChatEvent> parse_codex_stream(const nlohmann::json& line);

}  // namespace vellumar::chat
