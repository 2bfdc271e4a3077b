#pragma once
// The agent files that tell each agent program about the sub-agents, and the one routine that
// places such a file without ever overwriting a file the teacher wrote.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/registry/agent_files_catalogue.h"

namespace vellumar::registry {

// The models the files name. Antigravity falls back to its default names; a Codex file without
// a model gets no model line.
struct AgentModels {
  std::optional<std::string> agy_main;
  std::optional<std::string> agy_light;
  std::optional<std::string> codex_main;
  std::optional<std::string> codex_light;
};

inline constexpr const char* kAgyMainDefault = "gemini-4-neon-high";
inline constexpr const char* kAgyLightDefault = "gemini-4-hydrogen-low";

struct AgentFileRow {
  std::string what;
  std::string status;  // "ok", "kept", "skip", "fail"
  std::string text;
};

// A file to place: where, what it holds, and the row's `what`.
struct PlannedAgentFile {
  std::filesystem::path path;
  std::string content;
  std::string what;
};

// {home}/.codex/agents
std::filesystem::path codex_agents_dir(const std::filesystem::path& home);
// {home}/.agents/plugins/vellumar
std::filesystem::path agy_plugin_dir(const std::filesystem::path& home);

// The sub-agent's prompt, a line feed and the common rules.
std::string sub_agent_body(const SubAgent& agent);

std::string claude_agent_file(const SubAgent& agent);
std::string agy_agent_file(const SubAgent& agent);
std::string agy_rules_file(const std::string& main_model, const std::string& light_model);
std::string agy_plugin_file();
std::string codex_agent_file(const SubAgent& agent, const std::optional<std::string>& model);

// Every agent file in the order the set-up places them: Claude Code, Antigravity (agents,
// rules, plug-in), Codex.
std::vector<PlannedAgentFile> agent_files_plan(const std::filesystem::path& home,
                                               const AgentModels& models);

// Writes the content unless the file already holds it or is the teacher's (no mark).
AgentFileRow place_agent_file(const std::filesystem::path& path, const std::string& content,
                              const std::string& what);

}  // namespace vellumar::registry
