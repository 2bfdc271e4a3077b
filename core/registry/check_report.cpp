#include "core/registry/check_report.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/registry/launch.h"
#include "core/registry/own_entries.h"
#include "core/registry/target_file.h"
#include "core/registry/tools.h"

namespace vellumar::registry {
namespace fs = std::filesystem;

namespace {

bool exists_at(const std::string& p) {
  std::error_code ec;
  return fs::exists(fs::path(p), ec);
}

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

// The four tools the payload always carries are the ones every agent must have.
bool tool_required(const ToolSpec& tool) { return tool.shipped == 1; }

std::string owner_of(const McpEntry& entry) {
  if (entry_uses_quillforge(entry)) return "Quillforge";
  for (const std::string& p : entry_path_args(entry)) {
    std::string key = path_key(p);
    if (key.find("\\npm\\") != std::string::npos || key.find("\\nodejs\\") != std::string::npos ||
        key.find("node_modules") != std::string::npos)
      return "npm 전역판";
  }
  return "다른 자리";
}

CheckRow check_row(const ToolSpec& tool, const TargetFile& file, const fs::path& local) {
  CheckRow row;
  row.tool = tool.id;
  row.label = tool.label;
  row.name = tool_entry_name(tool, file.target);
  row.required = tool_required(tool);
  const McpEntry* entry = entry_by_name(file.entries, row.name);
  if (!entry) {
    row.state = CheckRow::State::missing;
  } else if (entry->disabled) {
    row.state = CheckRow::State::disabled;
  } else if (entry_launches_tool(tool, *entry, local)) {
    row.state = CheckRow::State::ok;
    for (const std::string& p : entry_path_args(*entry)) {
      if (exists_at(p)) continue;
      row.state = CheckRow::State::broken_path;
      row.detail = p;
      break;
    }
  } else {
    row.state = CheckRow::State::elsewhere;
    row.detail = owner_of(*entry);
  }
  AliasEntries aliases = find_alias_entries(tool, file.target, file.entries, local);
  row.duplicates = aliases.ours;
  row.duplicates.insert(row.duplicates.end(), aliases.others.begin(), aliases.others.end());
  row.stale = std::move(aliases.ours);
  if (entry)
    if (auto v = entry_program_version(*entry)) row.version = version_text(*v);
  return row;
}

CheckTarget check_target(workspace::ConfigTarget target, const workspace::KnownDirs& dirs) {
  CheckTarget out;
  KeptRead kept;  // the project entries are read from the same bytes
  out.file = read_target(target, dirs, &kept);
  std::vector<std::string> expected;
  for (const ToolSpec& tool : tool_specs()) {
    out.rows.push_back(check_row(tool, out.file, dirs.local));
    expected.push_back(tool_entry_name(tool, target));
  }
  for (const McpEntry& e : out.file.entries) {
    if (!contains(expected, e.name)) out.others.push_back(e.name);
    if (entry_uses_quillforge(e)) out.quillforge.push_back(e.name);
  }
  if (target == workspace::ConfigTarget::ClaudeCode && kept.file && kept.file->exists) {
    const std::vector<std::string> roots = own_root_prefixes(dirs.local);
    for (ProjectEntry& p : claude_project_entries(kept.file->bytes))
      if (entry_is_ours(roots, p.entry)) out.projects.push_back(std::move(p));
  }
  return out;
}

using Json = nlohmann::ordered_json;

Json text_or_null(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

Json entry_json(const McpEntry& e) {
  Json j = Json::object();
  j["name"] = e.name;
  j["command"] = text_or_null(e.command);
  j["args"] = e.args;
  j["env_keys"] = e.env_keys;
  j["url_host"] = text_or_null(e.url_host);
  j["disabled"] = e.disabled;
  return j;
}

Json row_json(const CheckRow& r) {
  Json j = Json::object();
  j["tool"] = r.tool;
  j["label"] = r.label;
  j["name"] = r.name;
  j["required"] = r.required;
  j["state"] = check_state_word(r.state);
  if (r.state == CheckRow::State::elsewhere) j["owner"] = r.detail;
  if (r.state == CheckRow::State::broken_path) j["path"] = r.detail;
  j["version"] = text_or_null(r.version);
  j["duplicates"] = r.duplicates;
  j["stale"] = r.stale;
  return j;
}

Json target_json(const CheckTarget& t) {
  const TargetFile& f = t.file;
  Json j = Json::object();
  j["target"] = workspace::target_report_word(f.target);
  j["label"] = f.label;
  j["path"] = f.path.string();
  j["app_present"] = f.app_present;
  j["exists"] = f.exists;
  j["bytes"] = f.bytes;
  j["bom"] = f.bom;
  j["crlf"] = f.crlf;
  j["entries"] = Json::array();
  for (const McpEntry& e : f.entries) j["entries"].push_back(entry_json(e));
  j["error"] = text_or_null(f.error);
  j["rows"] = Json::array();
  for (const CheckRow& r : t.rows) j["rows"].push_back(row_json(r));
  j["others"] = t.others;
  j["quillforge"] = t.quillforge;
  j["projects"] = Json::array();
  for (const ProjectEntry& p : t.projects)
    j["projects"].push_back(Json{{"project", p.project}, {"name", p.entry.name}});
  return j;
}

}  // namespace

std::string_view check_state_word(CheckRow::State state) {
  switch (state) {
    case CheckRow::State::ok: return "ok";
    case CheckRow::State::missing: return "missing";
    case CheckRow::State::elsewhere: return "elsewhere";
    case CheckRow::State::broken_path: return "broken-path";
    case CheckRow::State::disabled: return "disabled";
  }
  return "missing";
}

CheckReport check_report(const workspace::KnownDirs& dirs) {
  CheckReport report;
  for (workspace::ConfigTarget target : workspace::kConfigTargets)
    report.targets.push_back(check_target(target, dirs));
  for (const ToolSpec& tool : tool_specs()) {
    CheckToolRow row;
    row.tool = tool.id;
    row.label = tool.label;
    row.dir = tool_dir(tool, dirs.local);
    row.installed = tool_entry_exists(tool, dirs.local);
    if (auto v = tool_installed_version(tool, dirs.local)) row.version = version_text(*v);
    report.tools.push_back(std::move(row));
  }
  std::error_code ec;
  report.node = fs::exists(node_program(dirs.local), ec);
  return report;
}

std::string check_report_json(const CheckReport& report) {
  Json j = Json::object();
  j["tools"] = Json::array();
  for (const CheckToolRow& t : report.tools) {
    Json row = Json::object();
    row["tool"] = t.tool;
    row["label"] = t.label;
    row["dir"] = t.dir.string();
    row["installed"] = t.installed;
    row["version"] = text_or_null(t.version);
    j["tools"].push_back(std::move(row));
  }
  j["node"] = report.node;
  j["targets"] = Json::array();
  for (const CheckTarget& t : report.targets) j["targets"].push_back(target_json(t));
  return j.dump(2, ' ', false, Json::error_handler_t::replace);
}

}  // namespace vellumar::registry
