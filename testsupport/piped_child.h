#pragma once
// A child program that a test talks to line by line: it writes to the child's standard input
// while it runs and reads each line of its standard output as it comes.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace vellumar::testing {

class PipedChild {
 public:
  // Starts `program` with `args` in the test's own environment; a start failure fails the test.
  PipedChild(const std::string& program, const std::vector<std::string>& args);
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  void write(std::string_view text);
  void close_input();
  // The next line of standard output; none when it did not come in time.
  std::optional<std::string> read_line(
      std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Closes the input and waits (ending the child after `timeout`); the exit code, or 128 + the
  // signal number.
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // After wait: the output lines not read, each followed by "\n", and all of standard error.
  std::string rest_of_output();
  std::string error_output();

 private:
  std::optional<platform::Child> child_;
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> lines_;
  std::string err_;
  std::optional<int> code_;
};

}  // namespace vellumar::testing
