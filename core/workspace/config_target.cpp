#include "core/workspace/config_target.h"

#include <algorithm>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/workspace/agent_programs.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

namespace {

struct TargetInfo {
  std::string_view report;
  std::string_view setup;
  std::string_view label;
  FileFlavour flavour;
};

constexpr TargetInfo kInfo[] = {
    {"claude-code", "code", "Claude Code", FileFlavour::Json},
    {"claude-desktop", "desktop", "Claude 데스크톱", FileFlavour::Json},
    {"antigravity", "antigravity", "Antigravity", FileFlavour::AntigravityJson},
    {"codex", "codex", "Codex", FileFlavour::Toml},
};

const TargetInfo& info(ConfigTarget target) { return kInfo[target_index(target)]; }

bool something_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec) && !ec;
}

bool is_folder(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

fs::path claude_desktop_config(const KnownDirs& dirs) {
  std::vector<fs::path> candidates;
  std::error_code ec;
  fs::directory_iterator it(dirs.local / "Packages", ec);
  if (!ec) {
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec) break;
      if (!it->path().filename().string().starts_with("Claude_")) continue;
      fs::path file = it->path() / "LocalCache" / "Roaming" / "Claude" / "claude_desktop_config.json";
      if (something_at(file)) candidates.push_back(std::move(file));
    }
  }
  // The package folder whose name sorts highest; the files' ages take no part.
  if (!candidates.empty()) return *std::max_element(candidates.begin(), candidates.end());
  return dirs.roaming / "Claude" / "claude_desktop_config.json";
}

bool agent_found(ConfigTarget target, const KnownDirs& dirs) {
  for (const AgentProgram& program : find_agents_for_root(dirs)) {
    switch (target) {
      case ConfigTarget::ClaudeCode: if (program.kind == AgentKind::Claude) return true; break;
      case ConfigTarget::Codex: if (program.kind == AgentKind::Codex) return true; break;
      case ConfigTarget::Antigravity: if (is_agy_cli(program)) return true; break;
      case ConfigTarget::ClaudeDesktop: break;
    }
  }
  return false;
}

// ".claude" counts when it holds anything but the "skills" folder this program places itself.
bool claude_folder_used(const fs::path& dir) {
  std::error_code ec;
  fs::directory_iterator it(dir, ec);
  if (ec) return false;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return false;
    if (it->path().filename() != "skills") return true;
  }
  return false;
}

}  // namespace

std::size_t target_index(ConfigTarget target) { return static_cast<std::size_t>(target); }
std::string_view target_report_word(ConfigTarget target) { return info(target).report; }
std::string_view target_setup_word(ConfigTarget target) { return info(target).setup; }
std::string_view target_label(ConfigTarget target) { return info(target).label; }
FileFlavour target_flavour(ConfigTarget target) { return info(target).flavour; }

bool target_chosen(const std::vector<std::string>& chosen, ConfigTarget target) {
  return chosen.empty() || std::find(chosen.begin(), chosen.end(), target_setup_word(target)) != chosen.end();
}

fs::path agent_config_path(ConfigTarget target, const KnownDirs& dirs) {
  switch (target) {
    case ConfigTarget::ClaudeCode: return dirs.home / ".claude.json";
    case ConfigTarget::Antigravity: return dirs.home / ".gemini" / "config" / "mcp_config.json";
    case ConfigTarget::Codex: return dirs.home / ".codex" / "config.toml";
    case ConfigTarget::ClaudeDesktop: return claude_desktop_config(dirs);
  }
  return {};
}

bool agent_present(ConfigTarget target, const KnownDirs& dirs) {
  if (something_at(agent_config_path(target, dirs))) return true;
  if (target == ConfigTarget::ClaudeDesktop) {
    return is_folder(dirs.roaming / "Claude") ||
           something_at(dirs.local / "AnthropicClaude" / "claude.exe") ||
           is_folder(dirs.local / "Packages" / "Claude_pzs8sxrjxfjjc");
  }
  if (agent_found(target, dirs)) return true;
  switch (target) {
    case ConfigTarget::ClaudeCode: return claude_folder_used(dirs.home / ".claude");
    case ConfigTarget::Antigravity: return is_folder(dirs.home / ".gemini");
    case ConfigTarget::Codex: return is_folder(dirs.home / ".codex");
    case ConfigTarget::ClaudeDesktop: break;
  }
  return false;
}

json entry_for_target(const json& entry, FileFlavour flavour) {
  if (flavour != FileFlavour::AntigravityJson || !entry.is_object()) return entry;
  json out = json::object();
  for (const auto& [name, value] : entry.items()) {
    if (name == "type") continue;
    out[name == "url" ? "serverUrl" : name] = value;
  }
  if (!out.contains("disabled")) out["disabled"] = false;
  return out;
}

}  // namespace vellumar::workspace
