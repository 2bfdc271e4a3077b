// The program's own update: asking the feed, and receiving, proving and starting the installer.
#include <mutex>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/install/installer_download.h"
#include "core/install/update_feed.h"
#include "core/workspace/version_parse.h"

namespace vellumar::app {
namespace {

Json latest_json(const install::Latest& latest) {
  Json out;
  out["version"] = latest.version;
  out["url"] = latest.url;
  out["sha256"] = latest.sha256;
  out["size"] = latest.size;
  out["notes"] = latest.notes;
  return out;
}

Result<Json> update_check(const Json&, CommandContext&) {
  auto status = TRY(install::feed_check());
  Json reply;
  reply["current"] = status.current;
  reply["feed"] = status.feed;
  reply["latest"] = status.latest ? latest_json(*status.latest) : Json(nullptr);
  reply["newer"] = status.newer;
  return reply;
}

Result<Json> update_install(const Json&, CommandContext&) {
  // The version and the address always come from the feed, never from the window.
  auto status = TRY(install::feed_check());
  if (!status.latest || !status.newer) return fail("새 판이 없습니다");
  const install::Latest& latest = *status.latest;
  // Said before anything is downloaded: the installer would only fail to start afterwards.
  if (!setup_seams().installer_runs)
    return fail(std::string(install::kInstallerCannotRun));
  auto dirs = TRY(require_user_dirs());
  const std::string feed = install::update_feed_url();
  TRY(install::feed_url_check(latest.url, feed));
  if (latest.sha256.size() != 64) return fail("latest.json 에 sha256 이 없어 받지 않습니다");
  if (!workspace::version_parse(latest.version)) return fail("판을 읽지 못했습니다");
  // Two installs at once would share the ".part" file; the second waits for the first.
  static std::mutex download_lock;
  std::lock_guard hold(download_lock);
  // Kept under its installer name only once its digest matched the feed's.
  auto installer = TRY(install::download_installer(latest, feed, install::updates_dir(dirs.local)));
  auto started = setup_seams().start_installer(installer, {"/S", "/R"});
  if (!started) return fail(fmt::format("설치 파일을 띄우지 못했습니다: {}", started.error()));
  setup_seams().quit_program();
  return Json(nullptr);
}

}  // namespace

void add_self_update_commands(CommandTable& table) {
  table.push_back({"update_check", CommandMode::Task, update_check});
  table.push_back({"update_install", CommandMode::Task, update_install});
}

}  // namespace vellumar::app
