#pragma once
// One chat turn: the agent's program runs as a child with the hidden preamble in front of the
// teacher's message, and its streamed output reaches the caller's sink as chat events.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat/chat_event.h"
#include "core/workspace/agent_programs.h"

namespace vellumar::chat {

struct ChatTurn {
  workspace::AgentProgram program;
  std::filesystem::path work_dir;
  std::optional<std::string> session;  // resumed only when it is a safe session id
  std::optional<std::string> model;    // used only when it is a valid model name
  bool all_permissions = false;
  std::string message;
  // Seconds the agent may stay silent before its process tree is ended; once it has printed a
  // line the turn has no time limit.
  std::uint64_t no_answer_limit = 90;
  // How long a hand-off to the IDE may take before the launcher is ended.
  std::chrono::seconds handoff_limit{60};
};

// Called once with the agent's process id right after it started (not in hand-off mode).
using SpawnHook = std::function<void(std::uint32_t pid)>;

// Runs the turn on the calling thread; every outcome arrives through `sink`, which is called
// only from this thread and last with exactly one `done`.
void run_chat_turn(const ChatTurn& turn, const SpawnHook& on_spawn, const ChatSink& sink);

// The no-answer limit the chat commands give a turn: 90 seconds; in test mode
// (VELLUMAR_TEST_VAULT set) VELLUMAR_TEST_CHAT_WAIT may give another number of seconds.
std::uint64_t chat_no_answer_limit();

// A text that shows a lost sign-in becomes the advice to sign in again, the text in brackets.
std::string needs_login(workspace::AgentKind kind, std::string_view text);

// The `denied` events of the standard-error lines that report a command blocked by policy.
std::vector<ChatEvent> policy_denials(std::string_view stderr_text);

// The agent's standard error, kept to about the last 4000 to 8000 bytes.
class StderrTail {
 public:
  // Appends one line and "\n"; bytes that are not UTF-8 are kept as U+FFFD, so that a stray
  // line in another encoding does not hide the reason that follows it.
  void append(std::string_view line);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// The last line of the trimmed text; none when the text is blank.
std::optional<std::string> last_line(std::string_view text);

}  // namespace vellumar::chat
