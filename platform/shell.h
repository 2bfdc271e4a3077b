#pragma once
// Opening a web address or a file with the desktop's default program (xdg-open here).
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vellumar::platform {

// Hands `target` to the desktop opener as one argument word (a relative path that begins with
// "-" as "./" and the path, so that it cannot pass for an option). 0 when it was handed over;
// otherwise the opener's exit code, or 2 (file not found) when the opener could not start.
[[nodiscard]] int shell_open(const std::string& target);
// Starts the desktop opener on `target` and lets it run on without waiting for it. The error
// says that the opener is missing (and which package brings it), or why it could not start.
[[nodiscard]] Result<void> shell_start(const std::string& target);

// The program that shows the teacher's folders, as a reply names it: "탐색기" on Windows, the
// desktop's file manager here.
std::string_view file_manager_name();

// While one exists, `shell_open` and `shell_start` record their targets here instead of starting
// anything, and answer `answer` (`shell_start` fails with that error code's description when it
// is not 0). Tests install one so that no browser starts.
class ShellOpenRecorder {
 public:
  explicit ShellOpenRecorder(int answer = 0);
  ~ShellOpenRecorder();
  ShellOpenRecorder(const ShellOpenRecorder&) = delete;
  ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;

  std::vector<std::string> targets() const;

 private:
  friend int shell_open(const std::string& target);
  friend Result<void> shell_start(const std::string& target);
  // The answer of the recorder in place, which keeps the target; none without one.
  static std::optional<int> record(const std::string& target);
  int answer_;
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
  ShellOpenRecorder* previous_;
};

}  // namespace vellumar::platform
