#include "core/chat/chat_handoff.h"

#include <memory>
#include <mutex>
#include <thread>

#include "core/chat/chat_args.h"
#include "core/chat/mask_secrets.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

using Clock = std::chrono::steady_clock;

// Standard error of the launcher, kept while it holds fewer than 4000 bytes.
struct HandoffErr {
  std::mutex mu;
  std::string bytes;
};

void send_failure(const ChatSink& sink, std::string_view error) {
  sink(done_error(mask_secrets(error)));
}

// The launcher may leave the IDE running with our pipe; waiting for it must not end the IDE.
void let_run_on(platform::Child child) {
  std::thread([c = std::move(child)]() mutable { c.wait(); }).detach();
}

}  // namespace

void run_handoff_turn(const ChatTurn& turn, const ChatSink& sink) {
  std::string text(workspace::trim_unicode(turn.message));
  if (text.empty()) return send_failure(sink, "보낼 글이 비어 있습니다");
  if (workspace::utf8_length(text) > 8000)
    return send_failure(sink,
                        "글이 8000자를 넘습니다. 나눠 보내거나 Antigravity 창에 직접 붙여 넣으세요.");
  // A leading "-" would be read as an option.
  if (text.starts_with("-")) text = " " + text;

  platform::ProcessSpec spec = antigravity_node_command(turn.program.path);
  spec.args.push_back("chat");
  spec.args.push_back(std::move(text));
  spec.cwd = turn.work_dir;
  spec.stdin_mode = platform::Stdio::Null;
  spec.stdout_mode = platform::Stdio::Null;
  spec.stderr_mode = platform::Stdio::Pipe;
  auto err = std::make_shared<HandoffErr>();
  spec.on_stderr_line = [err](std::string_view line) {
    std::lock_guard lock(err->mu);
    if (err->bytes.size() < 4000) {
      err->bytes.append(workspace::utf8_lossy(line));
      err->bytes.push_back('\n');
    }
  };
  workspace::strip_claude_env(spec);

  auto started = platform::Child::spawn(std::move(spec));
  if (!started) return send_failure(sink, "Antigravity 를 띄우지 못했습니다: " + started.error());
  platform::Child child = std::move(*started);
  auto start = Clock::now();
  for (;;) {
    auto status = child.exit_status();
    if (!status) {
      if (Clock::now() - start >= turn.handoff_limit) {
        child.kill_alone();
        let_run_on(std::move(child));
        return send_failure(sink,
                            "Antigravity 가 60초 안에 글을 받지 않았습니다. Antigravity 를 한 번 "
                            "직접 켜 로그인돼 있는지 보세요.");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      continue;
    }
    if (status->success()) {
      let_run_on(std::move(child));
      sink(ev::Text{"Antigravity 창으로 글을 넘겼습니다. 답은 Antigravity 창에서 보세요. "
                    "Antigravity 는 답을 VELLUMAR 로 돌려주지 않아 여기에는 남지 않습니다."});
      sink(done_ok());
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::string bytes;
    {
      std::lock_guard lock(err->mu);
      bytes = err->bytes;
    }
    std::string reason =
        last_line(workspace::utf8_lossy(bytes)).value_or("끝 번호 " + std::to_string(status->code));
    let_run_on(std::move(child));
    return send_failure(sink, "Antigravity 가 글을 받지 못했습니다: " + reason);
  }
}

}  // namespace vellumar::chat
