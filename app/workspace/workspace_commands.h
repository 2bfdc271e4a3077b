#pragma once
// Every daily-work command of the desktop program.
#include "app/shell/command.h"

namespace vellumar::app {

CommandTable workspace_commands();

}  // namespace vellumar::app
