// Switching off learning from the teacher's chats: what would be written, and writing it.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/registry/privacy_apply.h"
#include "core/registry/privacy_plan.h"

namespace vellumar::app {
namespace {

Result<Json> privacy_plan(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  return json_from_core(registry::privacy_plan_json(registry::privacy_plan(dirs)));
}

Result<Json> privacy_apply(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  const auto rows = registry::apply_privacy(dirs);
  std::size_t written = 0;
  std::string errors;
  for (const auto& row : rows) {
    written += row.written ? 1 : 0;
    if (row.error) errors += (errors.empty() ? "" : "\n") + row.ai + ": " + *row.error;
  }
  if (!errors.empty()) return fail(errors);
  return Json(written);
}

}  // namespace

void add_privacy_commands(CommandTable& table) {
  table.push_back({"privacy_plan", CommandMode::Task, privacy_plan});
  table.push_back({"privacy_apply", CommandMode::Task, privacy_apply});
}

}  // namespace vellumar::app
