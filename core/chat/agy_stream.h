#pragma once
// The Antigravity command-line program's stream-json lines as chat events.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/chat/chat_event.h"

namespace vellumar::chat {

std::vector<ChatEvent> parse_agy_stream(const nlohmann::json& line);

// The tool name and arguments of one step; calls through the generic tool-server call are
// named "<server>·<tool>" and carry that tool's own arguments.
std::pair<std::string, nlohmann::json> agy_tool_info(const nlohmann::json& step,
                                                     std::string_view step_type);

}  // namespace vellumar::chat
