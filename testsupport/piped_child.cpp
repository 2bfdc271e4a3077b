#include "testsupport/piped_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

extern char** environ;

namespace vellumar::testing {

PipedChild::PipedChild(const std::string& program, const std::vector<std::string>& args) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) || ::pipe2(out, O_CLOEXEC) || ::pipe2(err, O_CLOEXEC)) {
    ADD_FAILURE() << "pipe: " << std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) {
    ADD_FAILURE() << "spawn " << program << ": " << std::strerror(rc);
    ::close(in[1]);
    ::close(out[0]);
    ::close(err[0]);
    out_done_ = true;
    return;
  }
  pid_ = pid;
  in_ = in[1];
  out_reader_ = std::thread([this, fd = out[0]] {
    pump(fd, out_);
    std::lock_guard lock(mutex_);
    out_done_ = true;
    changed_.notify_all();
  });
  err_reader_ = std::thread([this, fd = err[0]] { pump(fd, err_); });
}

void PipedChild::pump(int fd, std::string& sink) {
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::lock_guard lock(mutex_);
    sink.append(buf, static_cast<size_t>(n));
    changed_.notify_all();
  }
  ::close(fd);
}

PipedChild::~PipedChild() {
  if (pid_ > 0 && !code_) wait(std::chrono::seconds(5));
  if (out_reader_.joinable()) out_reader_.join();
  if (err_reader_.joinable()) err_reader_.join();
}

void PipedChild::write(std::string_view text) {
  while (in_ >= 0 && !text.empty()) {
    ssize_t n = ::write(in_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void PipedChild::close_input() {
  if (in_ >= 0) ::close(in_);
  in_ = -1;
}

std::optional<std::string> PipedChild::read_line(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  bool got = changed_.wait_for(lock, timeout, [&] {
    return out_.find('\n') != std::string::npos || out_done_;
  });
  auto nl = out_.find('\n');
  if (!got || nl == std::string::npos) return std::nullopt;
  std::string line = out_.substr(0, nl);
  out_.erase(0, nl + 1);
  return line;
}

int PipedChild::wait(std::chrono::milliseconds timeout) {
  if (code_) return *code_;
  close_input();
  if (pid_ <= 0) return -1000;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ADD_FAILURE() << "child did not end in time; killed";
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (out_reader_.joinable()) out_reader_.join();
  if (err_reader_.joinable()) err_reader_.join();
  code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  return *code_;
}

std::string PipedChild::rest_of_output() {
  std::lock_guard lock(mutex_);
  return out_;
}

std::string PipedChild::error_output() {
  std::lock_guard lock(mutex_);
  return err_;
}

ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input) {
  PipedChild child(program, args);
  child.write(input);
  int code = child.wait();
  return ChildRun{code, child.rest_of_output(), child.error_output()};
}

}  // namespace vellumar::testing
