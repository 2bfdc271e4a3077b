#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/install/installer_download.h"
#include "core/install/update_feed.h"
#include "platform/system_info.h"

namespace vellumar::cli {
using nlohmann::ordered_json;

CommandReply cmd_update(const CliArgs& args) {
  auto status = install::feed_check();
  if (!status) return reply_fail(status.error());
  const bool wanted = (args.words.size() > 1 && args.words[1] == "download") ||
                      args.has_option("download");
  std::optional<std::filesystem::path> saved;
  if (wanted && status->newer) {
    // As the window does: said before anything is received.
    if (!platform::runs_program_installer()) return reply_fail(std::string(install::kInstallerCannotRun));
    auto dirs = resolve_user_dirs(args);
    if (!dirs) return reply_fail(dirs.error());
    auto file = install::download_installer(*status->latest, status->feed,
                                            install::updates_dir(dirs->local));
    if (!file) return reply_fail(file.error());
    saved = *file;
  }
  if (args.json) {
    ordered_json latest = nullptr;
    if (status->latest) {
      const auto& l = *status->latest;
      latest = {{"version", l.version}, {"url", l.url}, {"sha256", l.sha256},
                {"size", l.size}, {"notes", l.notes}};
    }
    ordered_json check = {{"current", status->current}, {"feed", status->feed},
                          {"latest", latest}, {"newer", status->newer}};
    return reply_ok(json_pretty({{"check", check},
                                 {"saved", saved ? ordered_json(saved->string()) : ordered_json(nullptr)}}));
  }
  if (!status->latest)
    return reply_ok(fmt::format("지금 판 {} · 업데이트 주소가 아직 없습니다(2.0 은 아직 올리지 않았습니다)",
                                status->current));
  if (status->newer)
    return reply_ok(fmt::format("새 판 {} 이 있습니다(지금 {}){}", status->latest->version, status->current,
                                saved ? fmt::format(" · 받아 둠: {}", saved->string()) : ""));
  return reply_ok(fmt::format("지금 판 {} 이 최신입니다(올라온 판 {})", status->current,
                              status->latest->version));
}

}  // namespace vellumar::cli
