#pragma once
// How a turn reads the agent's standard output: lines queued from the pipe reader to the turn's
// own thread, each decoded, parsed and turned into events there, within a bound on one answer.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "core/chat/chat_event.h"
#include "core/workspace/agent_programs.h"

namespace vellumar::chat {

// What one answer keeps of its text and its tool lines together; the rest is dropped, and the
// answer says where it was cut.
inline constexpr std::size_t kAnswerLimit = 2 << 20;

inline constexpr std::string_view kAnswerCutNote =
    "\n\n[답이 너무 길어 여기서 잘랐습니다. 한 답은 2 MB 까지만 받습니다.]\n";
inline constexpr std::string_view kLineLeftOutNote =
    "\n[에이전트가 보낸 줄 하나가 8 MB 를 넘어 그 부분은 빠졌습니다.]\n";

// One line of output, or the mark of a line past the process layer's limit, dropped whole.
struct OutputLine {
  std::string bytes;
  bool left_out = false;
};

// Hands the agent's output lines from the pipe reader to the turn's own thread, which alone
// parses them and calls the sink. A reader that runs ahead of the turn by more than
// `kQueuedBytes` waits, so that a flooding agent is slowed down instead of filling memory.
class LineQueue {
 public:
  void push(std::string_view line) { push_entry(OutputLine{std::string(line)}); }
  void push_left_out() { push_entry(OutputLine{{}, true}); }
  std::optional<OutputLine> pop_for(std::chrono::milliseconds wait);
  // No one reads on (the turn left early, by an exception of its sink): later lines are dropped
  // so that the pipe reader, which the child's end waits for, is never kept waiting for room.
  void close();

 private:
  static constexpr std::size_t kQueuedBytes = 16 << 20;
  void push_entry(OutputLine line);
  std::mutex mu_;
  std::condition_variable ready_, room_;
  std::deque<OutputLine> lines_;
  std::size_t bytes_ = 0;
  bool closed_ = false;
};

// Turns the agent's output lines into events for the sink: bytes that are not UTF-8 read as
// U+FFFD, a line left out says so in the answer, and past `kAnswerLimit` the answer's text and
// tool lines stop. The reader's first `done` is held back for the end of the turn.
class AnswerReader {
 public:
  AnswerReader(const workspace::AgentProgram& program, std::atomic<bool>& answered,
               const ChatSink& sink)
      : program_(program), answered_(answered), sink_(sink) {}

  void take(const OutputLine& line);

  // The turn's end as the agent reported it, when it did.
  std::optional<ev::Done>& pending() { return pending_; }
  // A success without any answer (no text, no tool used) is no success: the teacher would see
  // an empty answer marked done. `stderr_text` may tell why.
  ev::Done checked(ev::Done done, std::string_view stderr_text) const;

 private:
  void forward(ChatEvent event);
  void text(std::string piece);

  const workspace::AgentProgram& program_;
  std::atomic<bool>& answered_;
  const ChatSink& sink_;
  std::optional<ev::Done> pending_;
  std::size_t kept_ = 0;
  bool cut_ = false;
  bool said_ = false;
};

// The text of an error the agent gave as a bare code ("error_during_execution"), or gave none:
// a Korean sentence naming the agent, the code kept in brackets after it. Other texts stay.
std::string plain_reason(const workspace::AgentProgram& program, std::string_view error);

}  // namespace vellumar::chat
