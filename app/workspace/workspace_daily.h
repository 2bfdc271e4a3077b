#pragma once
// The daily-work commands of the chat tab, the references, the school and the profile.
#include "app/shell/command.h"
#include "app/workspace/command_args.h"

namespace vellumar::app {

CommandTable workspace_commands_daily();

}  // namespace vellumar::app
