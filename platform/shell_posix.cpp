#include "platform/shell.h"

#include <chrono>

#include "platform/process.h"

namespace vellumar::platform {

namespace {
std::mutex recorder_mu;
ShellOpenRecorder* recorder = nullptr;
}  // namespace

ShellOpenRecorder::ShellOpenRecorder(int answer) : answer_(answer) {
  std::lock_guard lock(recorder_mu);
  previous_ = recorder;
  recorder = this;
}

ShellOpenRecorder::~ShellOpenRecorder() {
  std::lock_guard lock(recorder_mu);
  recorder = previous_;
}

std::vector<std::string> ShellOpenRecorder::targets() const {
  std::lock_guard lock(mu_);
  return targets_;
}

int shell_open(const std::string& target) {
  {
    std::lock_guard lock(recorder_mu);
    if (recorder) {
      std::lock_guard own(recorder->mu_);
      recorder->targets_.push_back(target);
      return recorder->answer_;
    }
  }
  ProcessSpec spec;
  spec.program = "xdg-open";
  spec.args = {target};
  spec.stdin_mode = Stdio::Null;
  spec.stdout_mode = Stdio::Null;
  spec.stderr_mode = Stdio::Null;
  auto child = Child::spawn(std::move(spec));
  if (!child) return 2;  // the opener is missing or cannot run
  // Without a desktop session the opener may run the browser in the foreground; a browser
  // that is still open after a while counts as opened.
  auto status = child->wait(std::chrono::seconds(10));
  if (!status) {
    child->detach();
    return 0;
  }
  return status->code;
}

}  // namespace vellumar::platform
