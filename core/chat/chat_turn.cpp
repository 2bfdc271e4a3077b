#include "core/chat/chat_turn.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "core/chat/chat_args.h"
#include "core/chat/chat_handoff.h"
#include "core/chat/chat_prompt.h"
#include "core/chat/mask_secrets.h"
#include "core/chat/turn_output.h"
#include "core/workspace/text_utf8.h"
#include "platform/interrupt.h"

namespace vellumar::chat {
namespace {

using Clock = std::chrono::steady_clock;
using workspace::AgentKind;
constexpr auto kWatchdogTick = std::chrono::milliseconds(200);
constexpr auto kReadTick = std::chrono::milliseconds(20);
// How long output is still read after the agent itself has ended; a background process it
// started may hold the pipes open for as long as it runs.
constexpr auto kReadAfterExit = std::chrono::milliseconds(500);

struct TurnFlags {
  std::atomic<bool> answered{false};
  std::atomic<bool> finished{false};
  std::atomic<bool> timed_out{false};
};

struct LockedTail {
  std::mutex mu;
  StderrTail tail;
};

// Ends a silent agent; the limit counts only until its first printed line.
void turn_watchdog(std::shared_ptr<TurnFlags> flags, std::uint64_t limit, int pid) {
  auto start = Clock::now();
  for (;;) {
    auto whole = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    if (static_cast<std::uint64_t>(whole) >= limit) break;
    if (flags->answered || flags->finished) return;
    std::this_thread::sleep_for(kWatchdogTick);
  }
  if (!flags->answered && !flags->finished) {
    flags->timed_out.exchange(true);
    platform::kill_process_tree(pid);
  }
}

void run_cli_turn(const ChatTurn& turn, const SpawnHook& on_spawn, const ChatSink& sink) {
  const AgentKind kind = turn.program.kind;
  const bool is_agy = workspace::is_agy_cli(turn.program);
  if (is_agy && workspace::utf8_length(workspace::trim_unicode(turn.message)) > 8000) {
    sink(done_error("글이 8000자를 넘습니다. 나눠 보내 주세요."));
    return;
  }
  std::string full = chat_full_text(is_agy, turn.message);
  Args args = base_args(kind, is_agy, full, turn.session);
  args = model_args(kind, is_agy, std::move(args), turn.model);
  args = permission_args(kind, is_agy, turn.all_permissions, std::move(args));

  platform::ProcessSpec spec;
  spec.program = turn.program.path;
  spec.args = std::move(args);
  spec.cwd = turn.work_dir;
  if (is_agy) {
    spec.stdin_mode = platform::Stdio::Null;
  } else {
    spec.stdin_mode = platform::Stdio::Pipe;
    spec.stdin_bytes = std::move(full);
  }
  auto queue = std::make_shared<LineQueue>();
  auto tail = std::make_shared<LockedTail>();
  spec.on_stdout_line = [queue](std::string_view line) { queue->push(line); };
  spec.on_stdout_skip = [queue] { queue->push_left_out(); };
  spec.on_stderr_line = [tail](std::string_view line) {
    std::lock_guard lock(tail->mu);
    tail->tail.append(line);
  };
  workspace::strip_claude_env(spec);
  // Whatever the agent starts ends with a stop, the watchdog or this program.
  spec.hold_tree = true;

  std::optional<platform::Child> started_child;
  {
    // An interrupt that comes while the agent starts is handled once the hook has recorded it.
    platform::InterruptsHeld held;
    auto started = platform::Child::spawn(std::move(spec));
    if (!started) {
      sink(done_error(turn.program.label + " 를 띄우지 못했습니다: " + started.error()));
      return;
    }
    started_child.emplace(std::move(*started));
    if (on_spawn) on_spawn(static_cast<std::uint32_t>(started_child->pid()));
  }
  platform::Child& child = *started_child;
  // Runs before the child's own end, which waits for its pipe readers.
  struct CloseQueue {
    LineQueue& queue;
    ~CloseQueue() { queue.close(); }
  } close_queue{*queue};

  auto flags = std::make_shared<TurnFlags>();
  std::thread(turn_watchdog, flags, turn.no_answer_limit, child.pid()).detach();

  AnswerReader reader(turn.program, flags->answered, sink);
  std::optional<platform::ExitStatus> status;
  std::optional<Clock::time_point> read_until;
  auto next_check = Clock::now();
  for (;;) {
    if (auto line = queue->pop_for(kReadTick)) {
      reader.take(*line);
      if (Clock::now() < next_check) continue;
    }
    next_check = Clock::now() + kReadTick;
    // Exited with both pipes read to the end: take what is left, then stop.
    if ((status = child.wait(std::chrono::milliseconds(0)))) break;
    if (!read_until) {
      if (child.exit_status()) read_until = Clock::now() + kReadAfterExit;
    } else if (Clock::now() >= *read_until) {
      child.stop_reading();
      read_until = Clock::time_point::max();
    }
  }
  while (auto line = queue->pop_for(std::chrono::milliseconds(0))) reader.take(*line);
  flags->finished.exchange(true);

  std::string err_text;
  {
    std::lock_guard lock(tail->mu);
    err_text = workspace::utf8_lossy(tail->tail.bytes());
    for (ChatEvent& denied : policy_denials(err_text)) sink(std::move(denied));
  }

  if (auto& pending = reader.pending()) {
    sink(reader.checked(std::move(*pending), err_text));
  } else if (flags->timed_out) {
    sink(done_error(turn.program.label + " 가 " + std::to_string(turn.no_answer_limit) +
                    "초 동안 답하지 않아 멈췄습니다. 로그인이나 「이 폴더를 믿을까요?」 같은 확인을 "
                    "기다리고 있을 수 있습니다. [AI 앱에서 이어 하기] 를 눌러 그 창에서 확인하세요."));
  } else if (status->success()) {
    sink(reader.checked(ev::Done{}, err_text));
  } else {
    auto reason = last_line(err_text);
    sink(done_error(needs_login(kind, reason ? mask_secrets(*reason)
                                             : std::string("끝났습니다(까닭을 받지 못함)"))));
  }
}

}  // namespace

void run_chat_turn(const ChatTurn& turn, const SpawnHook& on_spawn, const ChatSink& sink) {
  if (!turn.program.answers) run_handoff_turn(turn, sink);
  else run_cli_turn(turn, on_spawn, sink);
}

}  // namespace vellumar::chat
