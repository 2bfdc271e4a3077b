#pragma once
// Whether an agent's own command-line program is signed in, and the limited child runs that
// ask it.
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/workspace/agent_kind.h"
#include "core/workspace/agent_programs.h"
#include "platform/process.h"

namespace vellumar::install {

inline constexpr std::chrono::milliseconds kStatusLimit{30000};

struct LoginStatus {
  std::string text;
  std::optional<std::string> account;
  std::string label;
  bool present = false;
  workspace::AgentKind ai = workspace::AgentKind::Claude;
  // None: the answer could not be read.
  std::optional<bool> signed_in;
  bool operator==(const LoginStatus&) const = default;
};

// "ai", "label", "present", "signed_in" (null when unknown), "account" (or null), "text".
nlohmann::ordered_json login_status_json(const LoginStatus& status);

std::string login_status_text(std::optional<bool> signed_in,
                              const std::optional<std::string>& account);

// The record of a kind whose program is not on this PC.
LoginStatus login_status_absent(workspace::AgentKind kind);

// In test mode an empty file stands in for the agent's program; its sign-in is then the file
// "로그인 <word>.txt" in the test vault.
std::optional<std::filesystem::path> login_test_file(const workspace::AgentProgram& program);

// The program with the agents' nesting variables removed from its environment and stdin
// connected to nothing; the caller adds the arguments.
platform::ProcessSpec agent_command(const std::filesystem::path& program);

struct LimitedRun {
  bool success = false;  // exit code 0
  std::string output;    // stdout, "\n", stderr, both as UTF-8 with invalid bytes replaced
};

// Runs the command with both output streams read while it runs. None when it cannot start or
// `limit` passes (the whole tree is then ended and its output dropped).
std::optional<LimitedRun> run_limited(platform::ProcessSpec command,
                                      std::chrono::milliseconds limit = kStatusLimit);

// Never fails; whatever cannot be read gives signed_in unknown. `limit` bounds each status
// command.
LoginStatus agent_login_status(const workspace::AgentProgram& program,
                               std::chrono::milliseconds limit = kStatusLimit);

// Output lines of a running child gathered for a watcher on another thread; at most about
// 20000 bytes are kept.
class SharedOutputText {
 public:
  void append_line(std::string_view line);
  std::string copy() const;

 private:
  mutable std::mutex mu_;
  std::string text_;
};

// The line sink that feeds a reader thread's lines into the shared text. A line that is not
// valid UTF-8 is kept with its bad bytes replaced, so the reader goes on.
platform::LineSink read_output_lines(SharedOutputText& shared);

}  // namespace vellumar::install
