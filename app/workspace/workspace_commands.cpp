#include "app/workspace/workspace_commands.h"

#include "app/workspace/workspace_calendar.h"
#include "app/workspace/workspace_daily.h"

namespace vellumar::app {

CommandTable workspace_commands() {
  CommandTable table = workspace_commands_daily();
  for (CommandSpec& spec : workspace_commands_calendar()) table.push_back(std::move(spec));
  return table;
}

}  // namespace vellumar::app
