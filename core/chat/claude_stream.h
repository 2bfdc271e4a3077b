#pragma once
// Claude Code's stream-json lines (print mode, verbose, partial messages) as chat events.
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/chat/chat_event.h"

namespace vellumar::chat {

// The events one parsed output line stands for; no state is kept between lines.
std::vector<ChatEvent> parse_claude_stream(const nlohmann::json& line);

}  // namespace vellumar::chat
