#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/calendar_commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/school/takeover.h"

namespace vellumar::cli {

namespace fs = std::filesystem;

CommandReply calendar_plain(const CliArgs& args, const workspace::KnownDirs& dirs, const fs::path&) {
  // Listing reads only; taking the secrets over writes the vault, so it must be told where.
  const bool import = args.words.size() > 2 && args.words[2] == "import";
  workspace::KnownDirs where = dirs;
  if (import) {
    auto target = require_target(args);
    if (!target) return reply_fail(target.error());
    where = *target;
  }
  const auto rows = school::plain_scan(where.home, where.local, where.roaming, import);
  if (args.json) return reply_ok(json_pretty(school::import_results_to_json(rows)));
  if (rows.empty()) return reply_ok("NOCTILA 기록 폴더에 평문 비밀이 없습니다");
  std::string text;
  for (const auto& row : rows) {
    if (!text.empty()) text += '\n';
    text += fmt::format("{} — {}{}", row.file, row.what,
                        row.imported ? " (보관소로 옮김, 평문 파일은 그대로)" : "");
  }
  return reply_ok(text);
}

}  // namespace vellumar::cli
