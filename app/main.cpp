// VELLUMAR: the desktop program. Joins the command layers' tables and hands them to the shell.
#include <string>
#include <vector>

#include "app/shell/desktop.h"
#include "app/shell/ui_assets.h"

#if __has_include("app/setup/setup_commands.h")
#include "app/setup/setup_commands.h"
#define VELLUMAR_HAS_SETUP_COMMANDS 1
#endif
#if __has_include("app/workspace/workspace_commands.h")
#include "app/workspace/workspace_commands.h"
#define VELLUMAR_HAS_WORKSPACE_COMMANDS 1
#endif

int main(int argc, char** argv) {
  using namespace vellumar::app;
  std::vector<std::string> args(argv, argv + argc);
  CommandTable table;
#ifdef VELLUMAR_HAS_SETUP_COMMANDS
  for (CommandSpec& spec : setup_commands()) table.push_back(std::move(spec));
#endif
#ifdef VELLUMAR_HAS_WORKSPACE_COMMANDS
  for (CommandSpec& spec : workspace_commands()) table.push_back(std::move(spec));
#endif
  return run_desktop(args, table, DesktopOptions{.assets = &ui_assets(), .on_title = {}});
}
