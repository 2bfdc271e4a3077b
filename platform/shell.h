#pragma once
// Opening a web address or a file with the desktop's default program (xdg-open here).
#include <mutex>
#include <string>
#include <vector>

namespace vellumar::platform {

// Hands `target` to the desktop opener as one argument word. 0 when it was handed over;
// otherwise the opener's exit code, or 2 (file not found) when the opener could not start.
[[nodiscard]] int shell_open(const std::string& target);

// While one exists, `shell_open` records its targets here instead of starting anything, and
// answers `answer`. Tests install one so that no browser starts.
class ShellOpenRecorder {
 public:
  explicit ShellOpenRecorder(int answer = 0);
  ~ShellOpenRecorder();
  ShellOpenRecorder(const ShellOpenRecorder&) = delete;
  ShellOpenRecorder& operator=(const ShellOpenRecorder&) = delete;

  std::vector<std::string> targets() const;

 private:
  friend int shell_open(const std::string& target);
  int answer_;
  mutable std::mutex mu_;
  std::vector<std::string> targets_;
  ShellOpenRecorder* previous_;
};

}  // namespace vellumar::platform
