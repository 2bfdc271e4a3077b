#include "app/workspace/drive_commands.h"

#include <chrono>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "app/shell/body_helpers.h"
#include "app/workspace/command_args.h"
#include "core/school/drive_check.h"
#include "core/school/drive_index.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/work_folders.h"
#include "platform/env.h"
#include "platform/launchable.h"
#include "platform/process.h"
#include "platform/shell.h"

namespace vellumar::app {
namespace fs = std::filesystem;
namespace {

constexpr ArgSpec kOpenArgs[] = {{"path", ArgType::Text}};

Json opt_text_arg(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// The index is read against the true current time: its change times are Unix milliseconds.
Result<school::DriveIndex> read_index() {
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  return school::drive_index_read(dirs.local, workspace::data_dir(), now.count());
}

}  // namespace

Result<Json> drive_check(const Json&, CommandContext&) {
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  school::DriveCheck check = school::drive_check(dirs);
  Json reply = Json::object();
  reply["installed"] = check.installed;
  reply["version"] = opt_text_arg(check.version);
  reply["running"] = check.running ? Json(*check.running) : Json(nullptr);
  reply["signed_in"] = check.signed_in;
  reply["my_drive"] = opt_text_arg(check.my_drive);
  reply["next"] = opt_text_arg(check.next);
  return reply;
}

Result<Json> drive_recent(const Json&, CommandContext&) {
  school::DriveIndex index = TRY(read_index());
  Json recent = Json::array();
  for (std::size_t i = 0; i < index.recent.size() && i < 15; ++i) {
    const school::DriveFile& file = index.recent[i];
    Json row = Json::object();
    row["name"] = file.name;
    row["modified"] = file.modified;
    row["path"] = school::drive_folder_path(index, file.folder);
    recent.push_back(std::move(row));
  }
  Json reply = Json::object();
  reply["folders"] = index.total_folders;
  reply["files"] = index.total_files;
  reply["ms"] = index.took_ms;
  reply["recent"] = std::move(recent);
  reply["recentCount"] = index.recent.size();
  return reply;
}

Result<Json> drive_map(const Json&, CommandContext&) {
  school::DriveIndex index = TRY(read_index());
  Json folders = Json::array();
  for (const school::DriveFolder& folder : index.folders) {
    Json row = Json::object();
    row["name"] = folder.name;
    row["parent"] = folder.parent;
    row["files"] = folder.files;
    row["direct"] = folder.direct;
    row["modified"] = folder.modified;
    folders.push_back(std::move(row));
  }
  Json recent = Json::array();
  for (const school::DriveFile& file : index.recent) {
    Json row = Json::object();
    row["name"] = file.name;
    row["folder"] = file.folder;
    row["modified"] = file.modified;
    row["mime"] = file.mime;
    recent.push_back(std::move(row));
  }
  Json reply = Json::object();
  reply["folders"] = std::move(folders);
  reply["recent"] = std::move(recent);
  reply["total_folders"] = index.total_folders;
  reply["total_files"] = index.total_files;
  reply["ms"] = index.took_ms;
  std::optional<fs::path> root = workspace::my_drive_dir();
  reply["root"] = root ? Json(school::canonical_path(*root)) : Json(nullptr);
  return reply;
}

Result<Json> drive_open(const Json& args, CommandContext&) {
  TRY(check_args("drive_open", kOpenArgs, args));
  std::optional<fs::path> drive = workspace::my_drive_dir();
  std::error_code ec;
  fs::path drive_canon = drive ? fs::canonical(*drive, ec) : fs::path();
  if (!drive || ec) return fail("드라이브를 찾지 못했습니다");
  fs::path target = fs::canonical(fs::path(text_arg(args, "path")), ec);
  if (ec) return fail("그 폴더·파일이 없습니다(드라이브가 아직 내려받지 않았을 수 있음)");
  if (!workspace::path_inside(target, drive_canon)) return fail("드라이브 안의 것만 엽니다");
  if (platform::is_launchable(target)) {
    // The extension is named when it is what makes the file run; a program or a script known
    // by its content or its execute bit has none worth showing.
    std::string extension = platform::launch_extension(target);
    if (platform::is_launch_extension(extension))
      return fail(fmt::format("실행되는 형식(.{})은 여기서 열지 않습니다. {}에서 직접 여세요.", extension,
                              platform::file_manager_name()));
    return fail(fmt::format("실행되는 파일은 여기서 열지 않습니다. {}에서 직접 여세요.", platform::file_manager_name()));
  }
  TRY(platform::shell_start(school::canonical_path(target)));
  return Json(nullptr);
}

}  // namespace vellumar::app
