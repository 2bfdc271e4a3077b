/*
 * Connects one tool, or the whole catalogue for "all", to the config files of the chosen AI
 * targets. Arguments are checked first and a bad one returns code 2 before connect_tool has run.
 * Then every target and tool pair is tried in turn, giving one text line and one JSON object, and
 * the reply uses one of the two forms.
 */
#include "cli/commands.h"
#include "cli/connect_targets.h"

#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/columns.h"
#include "cli/json_text.h"
#include "cli/target_word.h"
#include "cli/user_dirs.h"
#include "cli/connect_reply.h"
#include "core/registry/write_config.h"
#include "core/registry/connect.h"
#include "core/registry/launch.h"
#include "core/registry/tools.h"

namespace vellumar::cli {
namespace fs = std::filesystem;
using nlohmann::ordered_json;
using workspace::ConfigTarget;

CommandReply cmd_register(const CliArgs& args) {
  // There is no default place to write: the user has to name a trial profile or the real PC, and
  // naming both is refused below.
  if (!args.profile && !args.real)
    return {2, "register 는 어디에 쓸지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC 의 "
               "실제 설정 파일)."};
  if (args.profile && args.real) return {2, "--profile 과 --real 은 같이 쓸 수 없습니다."};
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return {2, dirs.error()};

  const std::string word = args.words.size() > 1 ? args.words[1] : std::string();
  std::vector<const registry::ToolSpec*> tools;
  if (word == "all") {
    for (const registry::ToolSpec& t : registry::tool_specs()) tools.push_back(&t);
  } else if (const registry::ToolSpec* t = registry::tool_by_id(word)) {
    tools.push_back(t);
  } else {
    // Every tool of the catalogue may be named, so the hint names them all.
    std::vector<std::string_view> ids;
    for (const registry::ToolSpec& t : registry::tool_specs()) ids.push_back(t.id);
    return {2, fmt::format("모르는 도구입니다: {} ({} · all)", word, fmt::join(ids, " · "))};
  }
  auto targets = chosen_targets(args);
  if (!targets) return {2, unknown_target_text(*args.target)};

  int code = 0;
  std::vector<std::string> lines;
  ordered_json list = ordered_json::array();
  const registry::BackupScope scope;  // one backup per file and command run
  // The backup each file got at its first write of this run: later writes of the same file take
  // none, and their lines name that one rather than calling the file new.
  std::map<fs::path, std::optional<fs::path>> run_backup;
  for (ConfigTarget target : *targets) {
    const std::string label(workspace::target_label(target));
    for (const registry::ToolSpec* tool : tools) {
      auto outcome = registry::connect_tool(*tool, target, *dirs);
      const std::string shown_name = registry::tool_entry_name(*tool, target);
      ordered_json j = ordered_json::object();
      j["target"] = workspace::target_setup_word(target);
      j["tool"] = tool->id;
      if (outcome) {
        j["outcome"] = connect_outcome_json(*outcome);
        // The borrowed backup goes into this copy alone; the JSON above has already taken the
        // outcome as connect_tool gave it.
        registry::ConnectOutcome shown = *outcome;
        if (shown.written && shown.written->changed) {
          // emplace keeps the first entry for a path. If tool one changes a file with backup B and
          // tool two changes it again with none, the second line shows B. If the first write had
          // no backup either, the stored value is empty and nothing is borrowed.
          auto [at, first] = run_backup.emplace(shown.written->path, shown.written->backup);
          if (!first && !shown.written->backup) shown.written->backup = at->second;
        }
        lines.push_back(fmt::format("{} {} {}", pad_right(label, 16), pad_right(shown_name, 12),
                                    connect_outcome_text(shown)));
      } else {
        // One failure makes the whole run exit 2, but the loops go on, so the other pairs are
        // still connected and reported.
        code = 2;
        j["error"] = outcome.error();
        lines.push_back(fmt::format("{} {} 실패: {}", pad_right(label, 16), pad_right(shown_name, 12), outcome.error()));
      }
      list.push_back(std::move(j));
    }
  }
  if (args.json) return {code, json_pretty(list)};
  return {code, fmt::format("{}", fmt::join(lines, "\n"))};
}

}  // namespace vellumar::cli
