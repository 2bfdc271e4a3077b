// The kit's skills per agent: the list, the check, the repair with backups, the teacher's
// preference and reading or editing one skill.
#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/install/manifest.h"
#include "core/registry/skills_fix.h"
#include "core/registry/skills_paths.h"
#include "core/registry/skills_prefs.h"
#include "core/registry/skills_scan.h"
#include "core/registry/skills_status.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/system_error_text.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/utf8.h"
#include "core/workspace/work_folders.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxSkillBytes = 400000;

fs::path backup_folder(const fs::path& roaming) {
  return registry::skills_backup_dir(roaming,
                                     workspace::file_stamp(std::chrono::system_clock::now()));
}

// A backup folder of this save's own: "<name>", else "<name>-2", "<name>-3", ..., created so
// that two saves in the same second (one stamp) each keep their copy.
Result<fs::path> fresh_backup_dir(const fs::path& parent, const std::string& name) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return fail(workspace::system_error_text(ec));
  for (int n = 1;; ++n) {
    const fs::path candidate = parent / (n == 1 ? name : fmt::format("{}-{}", name, n));
    if (fs::create_directory(candidate, ec)) return candidate;
    if (ec) return fail(workspace::system_error_text(ec));
  }
}

Result<std::string> read_text(const fs::path& file) {
  std::string text = TRY(workspace::read_file_bytes(file));
  if (!workspace::is_valid_utf8(text)) return fail("UTF-8 글이 아닙니다");
  return text;
}

Result<registry::ForcedSkills> decode_force(const Json& args) {
  constexpr std::string_view cmd = "skills_fix";
  if (!args.is_object() || !args.contains("force"))
    return fail(invalid_args(cmd, "force", "값이 없습니다"));
  const Json& force = args["force"];
  if (!force.is_array()) return fail(invalid_args(cmd, "force", "목록이 와야 합니다"));
  registry::ForcedSkills out;
  for (const Json& pair : force) {
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return fail(invalid_args(cmd, "force", "글 두 개짜리 짝의 목록이 와야 합니다"));
    out.emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return out;
}

Result<Json> skills_list(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  Json rows = Json::array();
  for (const auto& skill : registry::scan_skills(dirs.home, install::payload_dir())) {
    rows.push_back(Json{{"name", skill.name}, {"desc", skill.desc}, {"path", skill.path},
                        {"from", skill.from}});
  }
  return rows;
}

Result<Json> skills_check(const Json&, CommandContext&) {
  auto context = TRY(open_skills_context());
  return json_from_core(registry::kit_skill_rows_json(
      registry::kit_status(context.kits, context.dirs, context.session)));
}

Result<Json> skills_fix(const Json& args, CommandContext&) {
  auto forced = TRY(decode_force(args));
  auto context = TRY(open_skills_context());
  auto lines = TRY(registry::skills_fix(context.kits, context.dirs, context.session, forced,
                                        backup_folder(context.dirs.roaming)));
  return Json(lines);
}

Result<Json> skill_pref(const Json& args, CommandContext&) {
  auto ai = TRY(arg_text(args, "skill_pref", "ai"));
  auto name = TRY(arg_text(args, "skill_pref", "name"));
  auto pref = TRY(arg_text(args, "skill_pref", "pref"));
  auto dirs = TRY(require_user_dirs());
  TRY(registry::skill_pref_set(dirs.roaming, ai, name, pref));
  return Json(nullptr);
}

Result<Json> skill_read(const Json& args, CommandContext&) {
  auto ai = TRY(arg_text(args, "skill_read", "ai"));
  auto name = TRY(arg_text(args, "skill_read", "name"));
  auto context = TRY(open_skills_context());
  auto paths = TRY(registry::skill_paths(context.kits, context.dirs.home, context.session, ai, name));
  Json reply;
  reply["path"] = TRY(path_json(paths.installed));
  if (auto text = read_text(paths.installed)) {
    reply["text"] = *text;
    reply["from_kit"] = false;
    return reply;
  }
  auto kit = read_text(paths.kit);
  if (!kit) return fail(fmt::format("스킬 글을 읽지 못했습니다: {}", kit.error()));
  reply["text"] = *kit;
  reply["from_kit"] = true;
  return reply;
}

Result<Json> skill_save(const Json& args, CommandContext&) {
  auto ai = TRY(arg_text(args, "skill_save", "ai"));
  auto name = TRY(arg_text(args, "skill_save", "name"));
  auto text = TRY(arg_text(args, "skill_save", "text"));
  auto context = TRY(open_skills_context());
  if (workspace::trim_unicode(text).empty() || text.size() > kMaxSkillBytes)
    return fail("비었거나 너무 긴 글은 저장하지 않습니다");
  auto paths = TRY(registry::skill_paths(context.kits, context.dirs.home, context.session, ai, name));
  std::error_code ec;
  if (fs::is_regular_file(paths.installed, ec)) {
    const fs::path keep = TRY(fresh_backup_dir(backup_folder(context.dirs.roaming) / ai, name));
    fs::copy_file(paths.installed, keep / "SKILL.md", fs::copy_options::none, ec);
    if (ec) return fail(fmt::format("백업하지 못했습니다: {}", workspace::system_error_text(ec)));
  }
  fs::create_directories(paths.installed.parent_path(), ec);
  if (ec) return fail(workspace::system_error_text(ec));
  // Whole or not at all: the teacher's skill is never left half written.
  if (auto saved = workspace::replace_file(paths.installed, text); !saved)
    return fail(fmt::format("저장하지 못했습니다: {}", saved.error()));
  TRY(registry::skill_pref_set(context.dirs.roaming, ai, name, "mine"));
  return path_json(paths.installed);
}

}  // namespace

void add_skills_commands(CommandTable& table) {
  table.push_back({"skills_list", CommandMode::Task, skills_list});
  table.push_back({"skills_check", CommandMode::Task, skills_check});
  table.push_back({"skills_fix", CommandMode::Task, skills_fix});
  table.push_back({"skill_pref", CommandMode::Task, skill_pref});
  table.push_back({"skill_read", CommandMode::Task, skill_read});
  table.push_back({"skill_save", CommandMode::Task, skill_save});
}

}  // namespace vellumar::app
