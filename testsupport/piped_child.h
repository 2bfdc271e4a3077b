#pragma once
// A child program run by a test with its standard streams on pipes, so the test can talk to
// it line by line.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace vellumar::testing {

class PipedChild {
 public:
  // Starts `program` with `args`; the environment is the test's own. Fails the test (and
  // leaves the object unusable) when the program cannot be started.
  PipedChild(const std::string& program, const std::vector<std::string>& args);
  ~PipedChild();
  PipedChild(const PipedChild&) = delete;
  PipedChild& operator=(const PipedChild&) = delete;

  void write(std::string_view text);
  void close_input();
  // The next line of standard output without its "\n"; none when it did not come in time.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Closes the input, waits (killing the child after `timeout`) and gives the exit code, or
  // -N when signal N ended it.
  int wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // After wait: what standard output held beyond the lines read, and all of standard error.
  std::string rest_of_output();
  std::string error_output();

 private:
  void pump(int fd, std::string& sink);

  int pid_ = -1;
  int in_ = -1;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::string out_, err_;
  bool out_done_ = false;
  std::thread out_reader_, err_reader_;
  std::optional<int> code_;
};

struct ChildRun {
  int code;
  std::string out;
  std::string err;
};

// Runs a program to its end with `input` on standard input.
ChildRun run_child(const std::string& program, const std::vector<std::string>& args,
                   std::string_view input = {});

}  // namespace vellumar::testing
