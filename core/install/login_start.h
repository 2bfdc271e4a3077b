#pragma once
// Starting an agent's own sign-in and waiting until the agent says it is signed in. The
// browser does the real sign-in; a code the browser shows is handed to the waiting child's
// standard input through the process-wide table of pending sign-ins.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/install/login_status.h"
#include "core/workspace/agent_programs.h"
#include "platform/process.h"
#include "platform/result.h"

namespace vellumar::install {

// One progress line for the teacher.
using LoginProgress = std::function<void(std::string line)>;

// The length of one second in the sign-in's timings (polls every 2, a reminder after 20, the
// output watch of 30); tests shorten it. The limit of one status run is apart from it: it
// bounds a program's start and answer, which no test can make faster.
struct LoginPace {
  std::chrono::milliseconds second{1000};
  std::chrono::milliseconds status_limit = kStatusLimit;
};

// The e-mail form of a sign-in id (trimmed first).
bool login_id_check(std::string_view text);
// Every character an ASCII letter or digit or one of "@._+-".
bool id_chars_ok(std::string_view text);
// A code the browser shows: 4 to 400 bytes of ASCII letters, digits and "#-_.~/".
bool login_code_check(std::string_view code);

inline constexpr std::string_view kNotACode =
    "코드가 아닌 글입니다. 브라우저에 나온 코드만 붙여 넣어 주세요";
inline constexpr std::string_view kNoSignInRunning =
    "지금 로그인 중인 명령어판이 없습니다. 로그인을 먼저 시작하세요";

// Sign-ins waiting for a pasted code, by agent word ("claude", "antigravity").
class PendingSignIns {
 public:
  // Registers the child's stdin under the agent; an older entry of that agent is replaced and
  // its stdin closed. The token names this entry for `remove`.
  std::uint64_t insert(std::string_view agent, std::shared_ptr<platform::Child> child);
  // Removes the entry only while it is still the one `token` names, so that a newer sign-in of
  // the same agent keeps its entry when an older wait ends.
  void remove(std::string_view agent, std::uint64_t token);
  bool contains(std::string_view agent) const;
  bool empty() const;
  // Writes the code and "\r\n" to the entry of "claude", else of "antigravity".
  [[nodiscard]] Result<void> hand_over(std::string_view code);

 private:
  struct Entry {
    std::uint64_t token;
    std::shared_ptr<platform::Child> child;
  };
  mutable std::mutex mu_;
  std::map<std::string, Entry, std::less<>> entries_;
  std::uint64_t next_token_ = 1;
};

// The one table of this process.
PendingSignIns& pending_sign_ins();

[[nodiscard]] Result<void> hand_over_login_code(std::string_view code);

// Starts the agent's sign-in (unless it is signed in already) and waits for it up to
// `limit_seconds`.
[[nodiscard]] Result<LoginStatus> agent_login_start(const workspace::AgentProgram& program,
                                                    std::string_view id, int limit_seconds,
                                                    const LoginProgress& progress,
                                                    LoginPace pace = {});

// Watches a started sign-in: signed in (the child is ended), the child's own end, or the limit.
[[nodiscard]] Result<LoginStatus> login_wait(const workspace::AgentProgram& program,
                                             int limit_seconds, platform::Child& child,
                                             const LoginProgress& progress, LoginPace pace = {});

}  // namespace vellumar::install
