// The backup zip on the desktop and the restore of one picked by the teacher.
#include <chrono>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "app/setup/backup_restore.h"
#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/workspace/backup.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/leftovers.h"
#include "core/workspace/profile.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/work_folders.h"
#include "platform/known_folders.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;

std::string now_stamp() { return workspace::file_stamp(std::chrono::system_clock::now()); }

fs::path settings_folder(const workspace::KnownDirs& dirs) { return dirs.roaming / "VELLUMAR"; }

fs::path desktop_folder(const fs::path& home) {
  const fs::path desktop = platform::user_folder(platform::UserFolder::desktop, home);
  for (const fs::path& candidate : {home / "OneDrive" / "바탕 화면", home / "OneDrive" / "Desktop", desktop}) {
    std::error_code ec;
    if (fs::is_directory(candidate, ec)) return candidate;
  }
  return desktop;
}

fs::path materials_root(const workspace::KnownDirs& dirs) {
  const auto me = workspace::profile_load(dirs.roaming);
  if (!workspace::trim_unicode(me.kit_root).empty()) return fs::path(me.kit_root);
  return workspace::kit_root_resolve(dirs);
}

constexpr std::string_view kZipPrefix = "VELLUMAR 백업 ";

// The process id in the temporaries of backup zips: "<zip>.tmp-<pid>-<n>", and "<zip>.<pid>.tmp"
// as earlier versions named them.
std::optional<long> backup_temporary_pid(std::string_view name) {
  if (!name.starts_with(kZipPrefix)) return std::nullopt;
  if (auto pid = workspace::temporary_run_pid(name); pid && name.find(".zip.tmp-") != std::string_view::npos)
    return pid;
  if (!name.ends_with(".tmp")) return std::nullopt;
  name.remove_suffix(4);
  const auto dot = name.rfind('.');
  if (dot == std::string_view::npos || !name.substr(0, dot).ends_with(".zip")) return std::nullopt;
  const std::string_view digits = name.substr(dot + 1);
  if (digits.empty() || digits.size() > 18 ||
      digits.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  return std::stol(std::string(digits));
}

Result<Json> backup_make(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  const auto session = workspace::session_dir(dirs.roaming);
  const fs::path desktop = desktop_folder(dirs.home);
  // Half zips of backups that were killed, tens of MB each, would stay on the desktop for good.
  workspace::remove_dead_leftovers(desktop, backup_temporary_pid);
  const fs::path zip = desktop / fmt::format("{}{}.zip", kZipPrefix, now_stamp());
  auto summary = TRY(workspace::backup_write(session, settings_folder(dirs), workspace::data_dir(), zip));
  Json reply;
  reply["path"] = summary.path;
  reply["files"] = summary.files;
  reply["bytes"] = summary.bytes;
  return reply;
}

Result<Json> backup_restore(const Json&, CommandContext& ctx) {
  auto dirs = TRY(require_user_dirs());
  platform::PickOptions pick;
  pick.title = "VELLUMAR 백업 파일(.zip) 고르기";
  pick.owner = ctx.window();
  auto chosen = TRY(setup_seams().pick_file(pick));
  if (!chosen) return Json(nullptr);
  RestoreTargets targets;
  targets.settings = settings_folder(dirs);
  targets.session = materials_root(dirs) / std::string(workspace::kSessionFolder);
  const std::string stamp = now_stamp();
  targets.data = workspace::data_dir();
  const RestoreOutcome outcome = TRY(restore_backup(*chosen, targets, stamp));
  std::string reply = fmt::format(
      "{}개 파일을 가져왔습니다. VELLUMAR 를 다시 켜면 가져온 설정으로 열립니다. AI 로그인은 다시 해 주세요.",
      outcome.restored);
  if (outcome.kept_aside > 0)
    reply += fmt::format(" 원래 있던 파일 {}개는 이름 끝에 .bak-{} 를 붙여 옆에 남겨 두었습니다.",
                         outcome.kept_aside, stamp);
  if (!outcome.skipped.empty())
    reply += fmt::format(" 이미 있던 파일을 옮겨 두지 못해 {}개는 가져오지 않았습니다: {}",
                         outcome.skipped.size(), fmt::join(outcome.skipped, ", "));
  return Json(std::move(reply));
}

}  // namespace

void add_backup_commands(CommandTable& table) {
  table.push_back({"backup_make", CommandMode::Blocking, backup_make});
  table.push_back({"backup_restore", CommandMode::Blocking, backup_restore});
}

}  // namespace vellumar::app
