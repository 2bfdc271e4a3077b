#pragma once
// Finding the agents' command-line programs, and the environment every agent child gets.
// Nothing is cached: each call searches the disk again, so a program installed a moment ago is
// found at the next call.
#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace/agent_kind.h"
#include "core/workspace/known_dirs.h"
#include "platform/process.h"
#include "platform/result.h"

namespace vellumar::workspace {

inline constexpr std::array<AgentKind, 3> kAgentKinds = {AgentKind::Claude, AgentKind::Codex,
                                                         AgentKind::Antigravity};

struct AgentProgram {
  std::filesystem::path path;
  std::string label;
  // Whether the program itself answers chat turns (false for the Antigravity IDE launcher).
  bool answers = false;
  AgentKind kind = AgentKind::Claude;
  bool operator==(const AgentProgram&) const = default;
};

// "Claude Code", "Codex (GPT)", "Antigravity (제미나이)".
std::string_view agent_label(AgentKind kind);

// The kind's program file names, in order of preference.
std::vector<std::string> agent_program_names(AgentKind kind);

// The folders to search, in order: fixed folders, the WinGet package folders, then PATH and the
// saved user and machine Path values (outside test mode; PATH pieces that are empty or not
// absolute are skipped) or VELLUMAR_TEST_CHAT_DIR in front (test mode), then the Claude version
// folders, newest first.
std::vector<std::filesystem::path> agent_search_dirs(const KnownDirs& dirs);

// At most one program per kind, in kind order; an earlier file name beats any folder order.
std::vector<AgentProgram> find_agents(std::vector<std::filesystem::path> folders);

// As find_agents(agent_search_dirs(dirs)), but for a set of folders that is not the signed-in
// user's only the folders inside its home, roaming or local folder take part.
std::vector<AgentProgram> find_agents_for_root(const KnownDirs& dirs);

// The found program of one agent, or "<label> 를 이 PC 에서 찾지 못했습니다".
[[nodiscard]] Result<AgentProgram> find_agent(const KnownDirs& dirs, AgentKind kind);

// The Antigravity command-line program (agy.exe, any letter case), not the IDE launcher.
bool is_agy_cli(const AgentProgram& program);

// The value of a saved Path line in reg.exe's output, split at ";", trimmed and with %NAME%
// expanded from the environment (unknown names stay as written).
std::vector<std::string> parse_saved_path(std::string_view reg_output);

// Names an agent child must not inherit: CLAUDECODE, CLAUDE_CODE_*, CLAUDE_AGENT_SDK_* (ASCII
// letters compared without regard to case).
bool is_claude_env_var(std::string_view name);

// Gives the child this process's environment (or the one already set on the spec) without
// the names above; variables the caller sets afterwards are not affected.
void strip_claude_env(platform::ProcessSpec& spec);

}  // namespace vellumar::workspace
