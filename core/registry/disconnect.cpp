#include "core/registry/disconnect.h"

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/agent_files.h"
#include "core/registry/agent_files_catalogue.h"
#include "core/registry/launch.h"
#include "core/registry/own_entries.h"
#include "core/registry/server_entries.h"
#include "core/registry/target_file.h"
#include "core/registry/tools.h"
#include "core/registry/utf8.h"
#include "core/workspace/file_replace.h"

namespace vellumar::registry {
namespace fs = std::filesystem;
using workspace::SetupStep;

namespace {

constexpr const char* kStage = "disconnect";

SetupStep row(std::string_view what, std::string_view status, std::string text) {
  return workspace::step_row_owned(kStage, what, status, std::move(text));
}

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// The sub-agent files where the set-up places them, under the home folder.
std::vector<fs::path> agent_file_candidates(const fs::path& home) {
  std::vector<fs::path> out;
  for (const SubAgent& agent : sub_agents())
    out.push_back(codex_agents_dir(home) / fmt::format("{}.toml", agent.id));
  const fs::path plugin = agy_plugin_dir(home);
  for (const SubAgent& agent : sub_agents()) {
    out.push_back(home / ".claude" / "agents" / fmt::format("{}.md", agent.id));
    out.push_back(plugin / "agents" / fmt::format("{}.md", agent.id));
  }
  out.push_back(plugin / "rules" / "AGENTS.md");
  out.push_back(plugin / "plugin.json");
  return out;
}

// Only a regular file whose text carries the mark is the program's own.
bool carries_mark(const fs::path& p) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(p, ec))) return false;
  std::string text;
  if (!workspace::read_whole_file(p, text) || !is_valid_utf8(text)) return false;
  return text.find(kAgentFileMark) != std::string::npos;
}

void remove_target_entries(workspace::ConfigTarget target, const workspace::KnownDirs& dirs,
                           const std::vector<std::string>& roots, std::vector<SetupStep>& rows) {
  const std::string label(workspace::target_label(target));
  if (!exists_at(workspace::agent_config_path(target, dirs))) return;
  KeptRead kept;  // every own entry goes in one write that starts from this reading
  TargetFile file = read_target(target, dirs, &kept);
  if (file.error) {
    rows.push_back(row(label, "fail", fmt::format("{} — {}", file.path.string(), *file.error)));
    return;
  }
  std::vector<std::string> names;
  for (const McpEntry& e : file.entries)
    if (entry_is_ours(roots, e) && std::find(names.begin(), names.end(), e.name) == names.end())
      names.push_back(e.name);
  // Claude Code also starts the servers of the project folder it runs in.
  std::vector<std::pair<std::string, std::string>> in_projects;
  if (target == workspace::ConfigTarget::ClaudeCode && kept.file)
    for (const ProjectEntry& p : claude_project_entries(kept.file->bytes)) {
      std::pair<std::string, std::string> one{p.project, p.entry.name};
      if (entry_is_ours(roots, p.entry) &&
          std::find(in_projects.begin(), in_projects.end(), one) == in_projects.end())
        in_projects.push_back(std::move(one));
    }
  if (names.empty() && in_projects.empty()) {
    rows.push_back(row(label, "kept", "VELLUMAR 가 넣은 연결이 없음"));
    return;
  }
  bool failed = false;
  if (!names.empty()) {
    const auto removed = remove_entries_each(target, dirs, names, &kept);
    for (size_t i = 0; i < names.size(); ++i) {
      rows.push_back(removal_row(fmt::format("{} · {}", label, names[i]), removed[i]));
      failed = failed || !removed[i];
    }
  }
  if (in_projects.empty()) return;
  // One write for them all; after a failure above the file is left as it is.
  RegistryResult<PutResult> removed =
      failed ? std::unexpected(RegistryError::shape("위의 연결을 빼지 못해 이 파일은 고치지 않았습니다"))
             : remove_project_entries(dirs, in_projects);
  for (const auto& [project, name] : in_projects)
    rows.push_back(removal_row(fmt::format("{} · {} · {}", label, project, name), removed));
}

void remove_folder(const fs::path& folder, std::vector<SetupStep>& rows) {
  if (!exists_at(folder)) return;
  std::string what = fmt::format("도구 폴더 · {}", folder.filename().string());
  std::error_code ec;
  // remove_all takes links out as links; it never follows them into what they point at.
  fs::remove_all(folder, ec);
  if (ec)
    rows.push_back(row(what, "fail",
                       fmt::format("지우지 못함 — AI 프로그램을 모두 닫고 다시 누르세요({})", ec.message())));
  else
    rows.push_back(row(what, "ok", "지움"));
}

}  // namespace

SetupStep removal_row(std::string what, const RegistryResult<PutResult>& removed) {
  if (!removed)
    return row(std::move(what), "fail",
               fmt::format("빼지 못함 — {}", registry_error_text(removed.error())));
  if (removed->changed) return row(std::move(what), "ok", "연결 뺌(고치기 전 백업 남김)");
  // Taken out by someone else between the reading and the removal: nothing was changed.
  return row(std::move(what), "kept", "이미 빠져 있음");
}

std::vector<SetupStep> disconnect_all(const workspace::KnownDirs& dirs, bool tools) {
  std::vector<SetupStep> rows;
  const std::vector<fs::path> folders = own_folders(dirs.local);
  const std::vector<std::string> roots = own_root_prefixes(dirs.local);

  backup_scope_begin();
  for (workspace::ConfigTarget target : workspace::kConfigTargets)
    remove_target_entries(target, dirs, roots, rows);
  backup_scope_end();

  for (const fs::path& file : agent_file_candidates(dirs.home)) {
    if (!carries_mark(file)) continue;
    std::error_code ec;
    if (fs::remove(file, ec) && !ec)
      rows.push_back(row("창 조작 하위 에이전트", "ok", fmt::format("지움: {}", file.string())));
  }

  if (!tools) return rows;
  if (std::any_of(rows.begin(), rows.end(), [](const SetupStep& r) { return r.status == "fail"; })) {
    rows.push_back(row("도구 폴더", "skip",
                       "연결을 다 빼지 못해 도구 폴더는 그대로 둠 — AI 프로그램을 모두 닫고 다시 누르세요"));
    return rows;
  }
  for (const fs::path& folder : folders) {
    remove_folder(folder, rows);
    // A parked new copy would be swapped in at the next start and bring the tool back.
    fs::path parked = folder;
    parked += ".pending";
    remove_folder(parked, rows);
  }
  return rows;
}

}  // namespace vellumar::registry
