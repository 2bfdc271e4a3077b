#pragma once
// How much of the account's usage limits is used, as the agent's own program reports it.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/workspace/agent_programs.h"
#include "core/workspace/known_dirs.h"
#include "platform/process.h"

namespace vellumar::chat {

struct UsageBar {
  std::string group;   // the model family of an Antigravity quota group; empty for Claude Code
  std::string name;    // "5시간", "이번 주", "이번 주 <model>" or the agent's own label
  double used = 0;     // percent, 0..100
  std::string resets;  // local time "M. D. HH:MM", "HH:MM", the agent's wording, or empty
  std::string scope;   // lower-case hint of the models counted
  bool operator==(const UsageBar&) const = default;
};

struct UsageLimits {
  std::vector<UsageBar> bars;
  std::string note;  // empty when there are bars
  bool operator==(const UsageLimits&) const = default;
};

// {"bars": [{"group","name","used","resets","scope"}...], "note": ...}, compact.
std::string usage_limits_json(const UsageLimits& limits);

// Runs the agent's program once with its usage command in the conversations folder; every
// failure becomes a note.
UsageLimits read_usage_limits(const workspace::KnownDirs& dirs,
                              const workspace::AgentProgram& program,
                              std::chrono::milliseconds time_limit = std::chrono::seconds(40));

// The whole standard output (decoded, broken bytes replaced) of a command, ended with its tree
// at the limit; output is read for at most 3 s after the command has ended, since a helper it
// left may hold the pipe. None when it does not start or floods its output.
std::optional<std::string> run_with_limit(platform::ProcessSpec spec,
                                          std::chrono::milliseconds time_limit);

// The quota groups of agy's answer.
UsageLimits parse_agy_usage(std::string_view output);
// The usage text of Claude Code's answer.
UsageLimits parse_claude_usage(std::string_view output);
// "12. 5. 16:30", "17:00", or the text unchanged when it cannot be read.
std::string claude_reset_text(std::string_view raw);

// (available, note) for the Claude Code models of an account with this plan word.
std::pair<bool, std::string> plan_model_note(const std::optional<std::string>& plan);

}  // namespace vellumar::chat
