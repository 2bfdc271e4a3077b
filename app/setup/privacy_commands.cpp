// Switching off learning from the teacher's chats: what would be written, and writing it.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/registry/privacy_apply.h"
#include "core/registry/privacy_plan.h"
#include "core/registry/registry_error.h"

namespace vellumar::app {
namespace {

Result<Json> privacy_plan(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  return json_from_core(registry::privacy_plan_json(registry::privacy_plan(dirs)));
}

Result<Json> privacy_apply(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  auto rows = registry::apply_privacy(dirs);
  if (!rows) return fail(registry::registry_error_text(rows.error()));
  std::size_t written = 0;
  for (const auto& row : *rows) written += row.written ? 1 : 0;
  return Json(written);
}

}  // namespace

void add_privacy_commands(CommandTable& table) {
  table.push_back({"privacy_plan", CommandMode::Task, privacy_plan});
  table.push_back({"privacy_apply", CommandMode::Task, privacy_apply});
}

}  // namespace vellumar::app
