#include <chrono>

#include <date/date.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/school/drive_index.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::cli {

namespace {

using json = nlohmann::ordered_json;

constexpr std::size_t kRecentShown = 10;

// A change time as a UTC stamp; none when the index gave no time.
json change_time(std::int64_t ms) {
  if (ms <= 0) return nullptr;
  return date::format("%Y-%m-%dT%H:%M:%SZ",
                      std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(ms)));
}

json drive_index_json(const school::DriveIndex& index) {
  json folders = json::array();
  for (const auto& f : index.folders) {
    json row = json::object();
    row["name"] = f.name;
    row["parent"] = f.parent < 0 ? json(nullptr) : json(index.folders[static_cast<std::size_t>(f.parent)].name);
    row["files"] = f.files;
    row["direct"] = f.direct;
    row["modified"] = change_time(f.modified);
    folders.push_back(std::move(row));
  }
  json recent = json::array();
  for (const auto& f : index.recent) {
    json row = json::object();
    row["name"] = f.name;
    row["folder"] = f.folder;
    row["modified"] = change_time(f.modified);
    row["mime"] = f.mime;
    recent.push_back(std::move(row));
  }
  json out = json::object();
  out["folders"] = std::move(folders);
  out["recent"] = std::move(recent);
  out["total_folders"] = index.total_folders;
  out["total_files"] = index.total_files;
  out["ms"] = index.took_ms;
  return out;
}

}  // namespace

// A summary of the Drive for desktop index; read-only.
CommandReply cmd_drive(const CliArgs& args) {
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return reply_fail(dirs.error());
  std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
  auto index = school::drive_index_read(dirs->local, workspace::data_dir(), now);
  if (!index) return reply_fail(index.error());
  if (args.json) return reply_ok(json_pretty(drive_index_json(*index)));
  std::string text = fmt::format("드라이브 색인: 폴더 {} · 파일 {} · {} ms\n최근 72시간 바뀐 파일 {}개(개인 폴더 빼고)",
                                 index->total_folders, index->total_files, index->took_ms, index->recent.size());
  for (std::size_t i = 0; i < index->recent.size() && i < kRecentShown; ++i) {
    const auto& f = index->recent[i];
    text += fmt::format("\n  {} — {}", f.name, school::drive_folder_path(*index, f.folder));
  }
  return reply_ok(std::move(text));
}

}  // namespace vellumar::cli
