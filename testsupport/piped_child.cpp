#include "testsupport/piped_child.h"

#include <gtest/gtest.h>

namespace vellumar::testing {

PipedChild::PipedChild(const std::string& program, const std::vector<std::string>& args) {
  platform::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  spec.stdin_mode = platform::Stdio::Pipe;
  spec.keep_stdin_open = true;
  spec.on_stdout_line = [this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
    arrived_.notify_all();
  };
  auto child = platform::Child::spawn(std::move(spec));
  if (!child) {
    ADD_FAILURE() << "cannot start " << program << ": " << child.error();
    return;
  }
  child_.emplace(std::move(*child));
}

PipedChild::~PipedChild() {
  if (child_ && !code_) wait(std::chrono::seconds(5));
}

void PipedChild::write(std::string_view text) {
  if (child_) (void)child_->write_stdin(text);
}

void PipedChild::close_input() {
  if (child_) child_->close_stdin();
}

std::optional<std::string> PipedChild::read_line(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!arrived_.wait_for(lock, timeout, [&] { return !lines_.empty(); })) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

int PipedChild::wait(std::chrono::milliseconds timeout) {
  if (code_) return *code_;
  if (!child_) return -1;
  close_input();
  auto status = child_->wait(timeout);
  if (!status) {
    ADD_FAILURE() << "child did not end in time; ended";
    child_->kill_tree();
    status = child_->wait();
  }
  err_ = child_->take_stderr();
  code_ = status ? status->code : -1;
  return *code_;
}

std::string PipedChild::rest_of_output() {
  std::lock_guard lock(mutex_);
  std::string out;
  for (const auto& l : lines_) out += l + "\n";
  return out;
}

std::string PipedChild::error_output() { return err_; }

}  // namespace vellumar::testing
