// The outside programs the agents need: whether each is there, and installing one.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/install/prereqs.h"
#include "core/install/winget.h"

namespace vellumar::app {
namespace {

Result<Json> prereq_check(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  Json items = Json::array();
  for (const auto& row : install::prereqs_detect(dirs)) items.push_back(install::prereq_row_json(row));
  Json reply;
  reply["items"] = std::move(items);
  reply["winget"] = install::test_winget_path().has_value() || install::winget_path().has_value();
  return reply;
}

Result<Json> prereq_install(const Json& args, CommandContext&) {
  auto id = TRY(arg_text(args, "prereq_install", "id"));
  auto dirs = TRY(require_user_dirs());
  auto installed = install::program_install(id, dirs);
  Json reply;
  reply["id"] = id;
  reply["ok"] = installed.has_value();
  reply["text"] = installed ? *installed : installed.error();
  return reply;
}

}  // namespace

void add_prereq_commands(CommandTable& table) {
  table.push_back({"prereq_check", CommandMode::Task, prereq_check});
  table.push_back({"prereq_install", CommandMode::Blocking, prereq_install});
}

}  // namespace vellumar::app
