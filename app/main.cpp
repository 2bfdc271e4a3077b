// VELLUMAR: the desktop program. Joins the command layers' tables and hands them to the shell.
#include <string>
#include <vector>

#include "app/setup/setup_commands.h"
#include "app/shell/desktop.h"
#include "app/shell/ui_assets.h"
#include "app/workspace/workspace_commands.h"

int main(int argc, char** argv) {
  using namespace vellumar::app;
  std::vector<std::string> args(argv, argv + argc);
  CommandTable table;
  for (CommandSpec& spec : setup_commands()) table.push_back(std::move(spec));
  for (CommandSpec& spec : workspace_commands()) table.push_back(std::move(spec));
  return run_desktop(args, table, DesktopOptions{.assets = &ui_assets(), .on_title = {}});
}
