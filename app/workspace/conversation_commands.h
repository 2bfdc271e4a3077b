#pragma once
// The stored conversations and the agents' own programs: which agents answer, the list, one
// conversation, its removal, and continuing it in the agent's own window.
#include <string>
#include <vector>

#include "app/shell/command.h"
#include "core/chat/conversation.h"
#include "core/workspace/agent_programs.h"

namespace vellumar::app {

// The arguments that resume the agent's own session; none without a safe session id (one that
// cannot read as an option either).
std::vector<std::string> resume_args(const workspace::AgentProgram& program,
                                     const std::optional<std::string>& session);

Result<Json> chat_find(const Json& args, CommandContext& ctx);
Result<Json> chat_list(const Json& args, CommandContext& ctx);
Result<Json> chat_load(const Json& args, CommandContext& ctx);
Result<Json> chat_remove(const Json& args, CommandContext& ctx);
Result<Json> chat_open_app(const Json& args, CommandContext& ctx);

CommandTable conversation_commands();

}  // namespace vellumar::app
