// `check drive`: the read-only check of Drive for desktop.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/check.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/school/drive_check.h"

namespace vellumar::cli {
namespace {

using json = nlohmann::ordered_json;

json text_or_null(const std::optional<std::string>& text) { return text ? json(*text) : json(nullptr); }

std::string_view mark(bool yes) { return yes ? "○" : "×"; }

}  // namespace

CommandReply check_drive(const CliArgs& args) {
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return {2, dirs.error()};
  const school::DriveCheck check = school::drive_check(*dirs);
  const int code = check.next ? 1 : 0;
  if (args.json) {
    json out = json::object();
    out["installed"] = check.installed;
    out["version"] = text_or_null(check.version);
    out["running"] = check.running ? json(*check.running) : json(nullptr);
    out["signed_in"] = check.signed_in;
    out["my_drive"] = text_or_null(check.my_drive);
    out["next"] = text_or_null(check.next);
    return {code, json_pretty(out)};
  }
  std::string text = "구글 드라이브 데스크톱 점검(읽기만)\n";
  text += fmt::format("  {} 깔림 {}\n", mark(check.installed), check.version.value_or(""));
  text += fmt::format("  {} 켜져 있음\n", mark(check.running.value_or(false)));
  text += fmt::format("  {} 로그인\n", mark(check.signed_in));
  text += fmt::format("  {} 「내 드라이브」 {}", mark(check.my_drive.has_value()), check.my_drive.value_or(""));
  if (check.next) text += fmt::format("\n\n다음: {}", *check.next);
  return {code, text};
}

}  // namespace vellumar::cli
