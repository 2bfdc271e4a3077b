#pragma once
// The chat tab's model choice and usage display for one agent.
#include "app/shell/command.h"

namespace vellumar::app {

Result<Json> chat_models(const Json& args, CommandContext& ctx);
Result<Json> chat_limits(const Json& args, CommandContext& ctx);

CommandTable model_commands();

}  // namespace vellumar::app
