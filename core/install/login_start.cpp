#include "core/install/login_start.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "core/workspace/text_utf8.h"
#include "core/workspace/utf8.h"
#include "platform/private_files.h"
#include "platform/program_file.h"

namespace vellumar::install {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using workspace::AgentKind;

namespace {

constexpr std::string_view kGoogleSignIn = "https://accounts.google.com";
constexpr std::string_view kExampleId = "teacher@school.go.kr";

bool is_ascii_alnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

long whole_seconds(Clock::time_point start, LoginPace pace) {
  return static_cast<long>((Clock::now() - start) / pace.second);
}

bool child_ended(platform::Child& child) {
  return child.wait(std::chrono::milliseconds(0)).has_value();
}

std::string_view trimmed(std::string_view text) { return workspace::trim_unicode(text); }

// The Google sign-in address agy printed, when the whole of it has arrived.
bool google_address_complete(const std::string& text) {
  const size_t begin = text.find(kGoogleSignIn);
  if (begin == std::string::npos) return false;
  size_t end = text.size();
  for (std::string_view marker : {"Waiting for authentication", "Or, paste the authorization code"}) {
    size_t at = text.find(marker, begin + kGoogleSignIn.size());
    if (at != std::string::npos) end = std::min(end, at);
  }
  const std::string_view stretch(text.data() + begin, end - begin);
  size_t kept = 0;
  for (size_t pos = 0; pos < stretch.size();) {
    const size_t from = pos;
    const char32_t c = workspace::utf8_next(stretch, pos);
    if (!workspace::is_unicode_space(c)) kept += pos - from;
  }
  return kept >= kGoogleSignIn.size() + 14;
}

struct SignInSlot {
  std::string agent;
  std::uint64_t token;
  ~SignInSlot() { pending_sign_ins().remove(agent, token); }
};

Result<LoginStatus> claude_sign_in(const workspace::AgentProgram& program, std::string_view id,
                                   int limit, const LoginProgress& progress, LoginPace pace) {
  auto spec = agent_command(program.path);
  spec.args = {"auth", "login"};
  if (!id.empty()) {
    spec.args.push_back("--email");
    spec.args.push_back(std::string(id));
  }
  spec.stdin_mode = platform::Stdio::Pipe;
  spec.keep_stdin_open = true;
  spec.stdout_mode = platform::Stdio::Null;
  spec.stderr_mode = platform::Stdio::Null;
  auto child = platform::Child::spawn(std::move(spec));
  if (!child) return fail(fmt::format("Claude Code 로그인을 시작하지 못했습니다: {}", child.error()));
  auto shared = std::make_shared<platform::Child>(std::move(*child));
  SignInSlot slot{"claude", pending_sign_ins().insert("claude", shared)};
  progress(
      "Claude Code: 브라우저에 로그인 화면을 열었습니다. 브라우저가 코드를 보여 주면 VELLUMAR 의 "
      "코드 칸에 붙여 넣으세요");
  return login_wait(program, limit, *shared, progress, pace);
}

Result<LoginStatus> codex_sign_in(const workspace::AgentProgram& program, int limit,
                                  const LoginProgress& progress, LoginPace pace) {
  auto spec = agent_command(program.path);
  spec.args = {"login"};
  spec.stdout_mode = platform::Stdio::Null;
  spec.stderr_mode = platform::Stdio::Null;
  auto child = platform::Child::spawn(std::move(spec));
  if (!child) return fail(fmt::format("Codex 로그인을 시작하지 못했습니다: {}", child.error()));
  progress("Codex: 브라우저에 ChatGPT 로그인 화면을 열었습니다");
  return login_wait(program, limit, *child, progress, pace);
}

Result<LoginStatus> antigravity_sign_in(const workspace::AgentProgram& program, int limit,
                                        const LoginProgress& progress, LoginPace pace) {
  if (!workspace::is_agy_cli(program))
    return fail("Antigravity 명령어판(agy)이 없습니다. Antigravity 를 한 번 켜서 로그인해 주세요.");
  // A fresh private folder of our own, not a fixed name that another user could prepare.
  auto work = platform::make_private_temp_dir("VELLUMAR-login-");
  struct Cleanup {
    std::optional<fs::path> dir;
    ~Cleanup() {
      std::error_code ec;
      if (dir) fs::remove_all(*dir, ec);
    }
  } cleanup{work ? std::optional<fs::path>(*work) : std::nullopt};

  auto shared_text = std::make_shared<SharedOutputText>();
  auto spec = agent_command(program.path);
  spec.args = {"--print", "ok", "--output-format", "text"};
  if (work) spec.cwd = *work;
  spec.stdin_mode = platform::Stdio::Pipe;
  spec.keep_stdin_open = true;
  spec.stdout_mode = platform::Stdio::Pipe;
  spec.stderr_mode = platform::Stdio::Pipe;
  // The text outlives the child: the child (and with it its reader threads) ends first.
  spec.on_stdout_line = read_output_lines(*shared_text);
  spec.on_stderr_line = read_output_lines(*shared_text);
  auto child = platform::Child::spawn(std::move(spec));
  if (!child) return fail(fmt::format("Antigravity 로그인을 시작하지 못했습니다: {}", child.error()));
  auto shared = std::make_shared<platform::Child>(std::move(*child));
  SignInSlot slot{"antigravity", pending_sign_ins().insert("antigravity", shared)};

  const auto watch_start = Clock::now();
  while (whole_seconds(watch_start, pace) < 30) {
    std::this_thread::sleep_for(pace.second * 3 / 10);
    // Whether the child has ended is asked before the text is copied: once it has, its output
    // is read to the end, so lines it wrote just before it ended are looked at too.
    const bool ended = child_ended(*shared);
    if (google_address_complete(shared_text->copy())) {
      progress(
          "Antigravity: 브라우저에 Google 로그인 화면이 열렸습니다. 1분 안에 로그인을 마쳐 "
          "주세요(넘으면 [로그인] 을 다시 누르면 됩니다)");
      break;
    }
    if (ended) break;
  }
  return login_wait(program, limit, *shared, progress, pace);
}

}  // namespace

bool id_chars_ok(std::string_view text) {
  for (char c : text) {
    if (is_ascii_alnum(c)) continue;
    if (c == '@' || c == '.' || c == '_' || c == '+' || c == '-') continue;
    return false;
  }
  return true;
}

bool login_id_check(std::string_view text) {
  const std::string_view id = trimmed(text);
  const size_t at = id.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  if (id.starts_with('-')) return false;
  const std::string_view after = id.substr(at + 1);
  if (after.find('.') == std::string_view::npos || after.starts_with('.')) return false;
  if (id.size() > 254 || id.ends_with('.')) return false;
  return id_chars_ok(id);
}

bool login_code_check(std::string_view code) {
  if (code.size() < 4 || code.size() > 400) return false;
  for (char c : code) {
    if (is_ascii_alnum(c)) continue;
    if (c == '#' || c == '-' || c == '_' || c == '.' || c == '~' || c == '/') continue;
    return false;
  }
  return true;
}

std::uint64_t PendingSignIns::insert(std::string_view agent, std::shared_ptr<platform::Child> child) {
  std::lock_guard lock(mu_);
  const std::uint64_t token = next_token_++;
  auto it = entries_.find(agent);
  if (it != entries_.end()) {
    it->second.child->close_stdin();
    it->second = Entry{token, std::move(child)};
  } else {
    entries_.emplace(std::string(agent), Entry{token, std::move(child)});
  }
  return token;
}

void PendingSignIns::remove(std::string_view agent, std::uint64_t token) {
  std::lock_guard lock(mu_);
  auto it = entries_.find(agent);
  if (it == entries_.end() || it->second.token != token) return;
  it->second.child->close_stdin();
  entries_.erase(it);
}

bool PendingSignIns::contains(std::string_view agent) const {
  std::lock_guard lock(mu_);
  return entries_.find(agent) != entries_.end();
}

bool PendingSignIns::empty() const {
  std::lock_guard lock(mu_);
  return entries_.empty();
}

Result<void> PendingSignIns::hand_over(std::string_view code) {
  std::lock_guard lock(mu_);
  auto it = entries_.find("claude");
  if (it == entries_.end()) it = entries_.find("antigravity");
  if (it == entries_.end()) return fail(std::string(kNoSignInRunning));
  auto written = it->second.child->write_stdin(std::string(code) + "\r\n");
  if (!written) return fail(fmt::format("코드를 넘기지 못했습니다: {}", written.error()));
  return {};
}

PendingSignIns& pending_sign_ins() {
  static PendingSignIns table;
  return table;
}

Result<void> hand_over_login_code(std::string_view code) {
  return pending_sign_ins().hand_over(code);
}

Result<LoginStatus> agent_login_start(const workspace::AgentProgram& program, std::string_view id,
                                      int limit_seconds, const LoginProgress& progress,
                                      LoginPace pace) {
  const std::string_view clean_id = trimmed(id);
  if (!clean_id.empty() && !login_id_check(clean_id))
    return fail(fmt::format("아이디는 이메일 꼴로 적어 주세요(예: {})", kExampleId));
  const auto status_limit = pace.status_limit;
  LoginStatus first = agent_login_status(program, status_limit);
  if (first.signed_in == true) return first;

  if (auto test_file = login_test_file(program)) {
    progress(fmt::format("{}: (시험) 로그인한 것으로 칩니다", program.label));
    (void)platform::write_private_file(*test_file, std::string(clean_id));
    return agent_login_status(program, status_limit);
  }
  switch (program.kind) {
    case AgentKind::Claude: return claude_sign_in(program, clean_id, limit_seconds, progress, pace);
    case AgentKind::Codex: return codex_sign_in(program, limit_seconds, progress, pace);
    case AgentKind::Antigravity: return antigravity_sign_in(program, limit_seconds, progress, pace);
  }
  return fail("모르는 AI");
}

Result<LoginStatus> login_wait(const workspace::AgentProgram& program, int limit_seconds,
                               platform::Child& child, const LoginProgress& progress,
                               LoginPace pace) {
  const auto start = Clock::now();
  const auto status_limit = pace.status_limit;
  bool reminded = false;
  for (;;) {
    std::this_thread::sleep_for(pace.second * 2);
    LoginStatus status = agent_login_status(program, status_limit);
    if (status.signed_in == true) {
      child.kill_tree();
      return status;
    }
    if (child_ended(child)) {
      std::this_thread::sleep_for(pace.second);
      status = agent_login_status(program, status_limit);
      if (status.signed_in == true) return status;
      return fail(fmt::format("{} 로그인이 끝나지 않았습니다. 다시 눌러 주세요.", program.label));
    }
    const long passed = whole_seconds(start, pace);
    if (!reminded && passed >= 20) {
      reminded = true;
      progress(fmt::format(
          "{}: 브라우저에서 로그인을 마쳐 주세요(비밀번호는 VELLUMAR 가 받지 않습니다)", program.label));
    }
    if (passed >= limit_seconds) {
      child.kill_tree();
      return fail(fmt::format("{} 로그인을 {}분 동안 기다렸지만 끝나지 않았습니다. 다시 눌러 주세요.",
                              program.label, limit_seconds / 60));
    }
  }
}

}  // namespace vellumar::install
