// Plain-text secrets that an older board application left in its record folders: finding
// them, moving them into the vault, and deleting such a file afterwards.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/school/ical_subscriptions.h"
#include "core/school/takeover.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/system_error_text.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;

Result<Json> scan(bool import) {
  auto dirs = TRY(require_user_dirs());
  return school::import_results_to_json(
      school::plain_scan_with(dirs.home, dirs.local, dirs.roaming, import, school::ical_add));
}

Result<Json> plain_find(const Json&, CommandContext&) { return scan(false); }
Result<Json> plain_import(const Json&, CommandContext&) { return scan(true); }

Result<Json> plain_remove(const Json& args, CommandContext&) {
  auto file = TRY(arg_text(args, "plain_remove", "file"));
  auto dirs = TRY(require_user_dirs());
  const fs::path path(file);
  const std::string name = path.filename().string();
  bool allowed = name == "settings.json" || name == "google-token.json" || name == "google-client.json";
  if (allowed) {
    allowed = false;
    for (const auto& folder : workspace::legacy_data_dirs(dirs.home, dirs.local)) {
      if (workspace::same_path(path.parent_path(), folder)) allowed = true;
    }
  }
  if (!allowed) return fail("NOCTILA 기록 폴더의 비밀 파일만 지울 수 있습니다");
  std::error_code ec;
  if (!fs::remove(path, ec) || ec) {
    if (!ec) ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return fail(workspace::system_error_text(ec));
  }
  return Json(nullptr);
}

}  // namespace

void add_plain_secret_commands(CommandTable& table) {
  table.push_back({"plain_find", CommandMode::Task, plain_find});
  table.push_back({"plain_import", CommandMode::Task, plain_import});
  table.push_back({"plain_remove", CommandMode::Task, plain_remove});
}

}  // namespace vellumar::app
