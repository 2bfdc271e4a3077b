#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/workspace/legacy.h"

namespace vellumar::cli {
namespace ws = workspace;

CommandReply cmd_legacy(const CliArgs& args) {
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return reply_fail(dirs.error());
  auto found = ws::legacy_programs(dirs->local);
  if (args.json) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const ws::LegacyProgram& p : found)
      rows.push_back({{"id", p.id},
                      {"label", p.label},
                      {"path", p.path.string()},
                      {"uninstaller", p.uninstaller ? nlohmann::ordered_json(p.uninstaller->string())
                                                    : nlohmann::ordered_json(nullptr)},
                      {"note", p.note}});
    return reply_ok(json_pretty(rows));
  }
  if (found.empty()) return reply_ok("옛 프로그램이 없습니다");
  std::string text;
  for (const ws::LegacyProgram& p : found) {
    if (!text.empty()) text += '\n';
    text += p.label + " — " + p.path.string() + "\n  " + p.note;
  }
  return reply_ok(text);
}

}  // namespace vellumar::cli
