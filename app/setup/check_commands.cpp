// The read-only connection check and the removal of the program's entries.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/registry/check_report.h"
#include "core/registry/disconnect.h"

namespace vellumar::app {
namespace {

Result<Json> check(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  return json_from_core(registry::check_report_json(registry::check_report(dirs)));
}

Result<Json> disconnect(const Json& args, CommandContext&) {
  const bool tools = TRY(arg_bool(args, "disconnect", "tools"));
  auto dirs = TRY(require_user_dirs());
  return steps_json(registry::disconnect_all(dirs, tools));
}

}  // namespace

void add_check_commands(CommandTable& table) {
  table.push_back({"check", CommandMode::Task, check});
  table.push_back({"disconnect", CommandMode::Task, disconnect});
}

}  // namespace vellumar::app
