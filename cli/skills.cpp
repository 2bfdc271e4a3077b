#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "cli/columns.h"
#include "cli/commands.h"
#include "cli/connect_targets.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/install/manifest.h"
#include "core/registry/skills_fix.h"
#include "core/registry/skills_status.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/work_folders.h"

namespace vellumar::cli {
namespace fs = std::filesystem;

// The kit bundle: "kits" in the `--from` folder or the payload beside the program.
static Result<fs::path> skills_bundle(const CliArgs& args) {
  const char* missing = "꾸러미(payload)를 찾지 못했습니다. --from 으로 주세요";
  std::optional<fs::path> folder = args.from ? args.from : install::payload_dir();
  if (!folder || !install::payload_manifest(*folder)) return fail(missing);
  return *folder / "kits";
}

static std::optional<fs::path> work_folder(const CliArgs& args, const workspace::KnownDirs& dirs) {
  if (auto work = args.option("work")) return fs::path(*work);
  return workspace::session_dir(dirs.roaming);
}

// "<ai>:<skill>" values of the repeated option "force"; a value without ":" forces nothing.
static registry::ForcedSkills forced_skills(const CliArgs& args) {
  registry::ForcedSkills forced;
  auto it = args.options.find("force");
  if (it == args.options.end()) return forced;
  for (const std::string& value : it->second) {
    size_t colon = value.find(':');
    if (colon == std::string::npos) continue;
    forced.emplace_back(value.substr(0, colon), value.substr(colon + 1));
  }
  return forced;
}

static std::string rows_text(const std::vector<registry::KitSkillRow>& rows) {
  std::string text;
  for (const auto& row : rows) {
    text += row.label + " · " + row.place.value_or("-") + " · " + row.summary + "\n";
    for (const auto& s : row.skills) text += "    " + pad_right(s.name, 26) + " " + s.status + "\n";
  }
  return text;
}

CommandReply cmd_skills(const CliArgs& args) {
  auto bundle = skills_bundle(args);
  if (!bundle) return reply_fail(bundle.error());
  const bool fix = args.words.size() > 1 && args.words[1] == "fix";
  if (!fix) {
    auto dirs = resolve_user_dirs(args);
    if (!dirs) return reply_fail(dirs.error());
    auto rows = registry::kit_status(*bundle, *dirs, work_folder(args, *dirs));
    if (args.json) return reply_ok(registry::kit_skill_rows_json(rows));
    return reply_ok(rows_text(rows));
  }
  auto dirs = require_target(args);
  if (!dirs) return reply_fail(dirs.error());
  // `--target` names the one agent whose skills are fixed; the others stay as they are.
  auto targets = chosen_targets(args);
  if (!targets) return reply_fail(unknown_target_text(*args.target));
  auto session = work_folder(args, *dirs);
  fs::path backup = registry::skills_backup_dir(
      dirs->roaming, workspace::file_stamp(std::chrono::system_clock::now()));
  std::vector<registry::KitSkillRow> rows = registry::kit_status(*bundle, *dirs, session);
  std::erase_if(rows, [&](const registry::KitSkillRow& row) {
    return std::none_of(targets->begin(), targets->end(), [&](workspace::ConfigTarget t) {
      return workspace::target_report_word(t) == row.ai;
    });
  });
  registry::Placeholders placeholders;
  if (session) placeholders = registry::kit_placeholders_for_profile(dirs->roaming, *session);
  auto lines = registry::skills_fix_rows(*bundle, rows, session, placeholders, forced_skills(args),
                                         backup);
  if (!lines) return reply_fail(lines.error());
  if (args.json) return reply_ok(json_pretty(nlohmann::ordered_json(*lines)));
  std::string text;
  for (const auto& line : *lines) text += (text.empty() ? "" : "\n") + line;
  return reply_ok(text);
}

}  // namespace vellumar::cli
