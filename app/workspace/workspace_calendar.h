#pragma once
// The workspace commands of the calendar, Google, Drive, board and dashboard.
#include "app/shell/command.h"

namespace vellumar::app {

CommandTable workspace_commands_calendar();

}  // namespace vellumar::app
