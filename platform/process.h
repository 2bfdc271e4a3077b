#pragma once
// Child processes: argv arrays (never a shell), an explicit or inherited environment, piped
// standard streams read on threads, a time limit and a kill of the whole process tree.
//
// Every child starts in a process group of its own, so that the terminal's interrupt reaches
// only this program and `kill_tree` also ends the grandchildren it started, found through
// their parent links (the stand-in for killing a Windows process tree). A child that holds its
// tree (`hold_tree`) keeps even the processes that leave its group in that tree.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vellumar::platform {

// Environment entries in order; names compare as the system does (`env_name_equal`).
using EnvList = std::vector<std::pair<std::string, std::string>>;

// The entries whose name `keep` accepts, in their order.
EnvList env_filter(const EnvList& env, const std::function<bool(const std::string& name)>& keep);
// Sets `name` to `value`, replacing an existing entry in place or appending a new one.
void env_set(EnvList& env, const std::string& name, std::string value);
// Removes every entry called `name`.
void env_remove(EnvList& env, const std::string& name);
// The value of `name` in the list, or none.
std::optional<std::string> env_get(const EnvList& env, const std::string& name);

// Where a standard stream of the child goes.
enum class Stdio {
  Null,     // /dev/null
  Pipe,     // a pipe to this process
  Inherit,  // this process's own stream
};

// Called with each line (without its "\n" and a "\r" before it) on the stream's reader thread.
// Lines are raw bytes: they need not be valid UTF-8.
using LineSink = std::function<void(std::string_view line)>;

// What a piped stream keeps of a child that floods it: the rest is still read, so the child
// never blocks on a full pipe, but dropped, so it cannot exhaust this process's memory.
inline constexpr std::size_t kCaptureLimit = 1 << 20;  // collected bytes per stream
inline constexpr std::size_t kLineLimit = 8 << 20;     // one line handed to a sink

struct ProcessSpec {
  // A path, or a bare name looked up in the PATH of the child's environment.
  std::filesystem::path program;
  std::vector<std::string> args;  // after the program name
  // The child's whole environment; none inherits this process's environment.
  std::optional<EnvList> env;
  std::optional<std::filesystem::path> cwd;

  Stdio stdin_mode = Stdio::Null;
  // With a piped stdin: bytes written right after the start, on a thread of their own; stdin is
  // closed after them unless `keep_stdin_open` (then the caller writes and closes it).
  std::string stdin_bytes;
  bool keep_stdin_open = false;

  Stdio stdout_mode = Stdio::Pipe;
  Stdio stderr_mode = Stdio::Pipe;
  // With a piped stream: a sink receives its lines as they come; without a sink the bytes are
  // collected and handed out by `take_stdout` / `take_stderr`.
  LineSink on_stdout_line;
  LineSink on_stderr_line;
  // With a stdout sink: called on its reader thread, in order with the lines, for each line
  // skipped past `line_limit`, so that the reader can say something was left out.
  std::function<void()> on_stdout_skip;
  // Collected bytes past `capture_limit` are dropped; a line longer than `line_limit` is
  // skipped whole, up to its end. Either makes `output_cut` true.
  std::size_t capture_limit = kCaptureLimit;
  std::size_t line_limit = kLineLimit;

  // Holds every process the child starts in its tree, also one that starts a session of its
  // own or a daemon whose parent has ended: `kill_tree` and `kill_process_tree` end them all,
  // and so does the end of this program, however it ends (killed outright too). Processes still
  // running once the child has ended by itself are left to run. For agents and the tools they
  // start, whose helpers must not work on unattended. (On POSIX the child is then a keeper
  // process that starts the program and adopts the tree's orphans; on Windows the tree's job
  // is killed when this program closes it.)
  bool hold_tree = false;
};

struct ExitStatus {
  int code = 0;            // the exit code, or 128 + the signal number
  int signal = 0;          // the signal that ended the child, 0 when it exited by itself
  bool success() const { return signal == 0 && code == 0; }
};

class Child {
 public:
  // Starts the child. A child that cannot start (missing program, no permission, missing
  // working folder) gives the system's description of the failure.
  [[nodiscard]] static Result<Child> spawn(ProcessSpec spec);

  Child(Child&&) noexcept;
  Child& operator=(Child&&) noexcept;
  // A child still running is ended with its tree and reaped; use `detach` to let it run on.
  ~Child();

  // The id that `kill_process_tree` ends the child's tree by: for a held tree on POSIX, its
  // keeper's.
  int pid() const;

  // Writes to a piped stdin that was kept open; fails once stdin is closed or the child has
  // stopped reading.
  [[nodiscard]] Result<void> write_stdin(std::string_view bytes);
  void close_stdin();

  // Waits until the child has ended and its piped output is read to the end. None when the
  // limit passed first; the child then keeps running (call `kill_tree`, then wait again).
  // One thread at a time waits; `kill_tree` may come from any other.
  std::optional<ExitStatus> wait(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  // Ends the child and every process descended from it or in its group (SIGKILL; each is
  // stopped first, so that none starts another meanwhile). Safe from any thread, also while
  // another thread waits.
  void kill_tree();
  // Ends the child alone; processes it started run on.
  void kill_alone();

  // The exit status once the child itself has ended, without waiting for its output pipes
  // (a process it started may still hold them); none while it runs.
  std::optional<ExitStatus> exit_status();

  // Stops reading the piped output even if some process still holds it open (a grandchild that
  // left the group); lines not yet read are lost.
  void stop_reading();

  // The collected bytes of a piped stream without a sink (complete after `wait`).
  std::string take_stdout();
  std::string take_stderr();
  // True once some output passed its limit: collected bytes were dropped or a line skipped.
  bool output_cut() const;

  // Lets the child run on; it is reaped in the background when it ends. Only for children
  // without line sinks; the object is empty afterwards.
  void detach();

  struct State;

 private:
  explicit Child(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Ends the process `pid` and every process descended from it, or in the process group it leads
// (every child started here leads its own group), as `kill_tree` does.
void kill_process_tree(int pid);

struct Captured {
  ExitStatus status;
  bool timed_out = false;  // the limit passed and the tree was ended
  bool cut = false;        // the child wrote more than the ProcessSpec's limits keep
  std::string out;
  std::string err;
};

// Runs the child to its end with piped output collected, ending its tree when `time_limit`
// passes. Only a start failure is an error.
[[nodiscard]] Result<Captured> run_capture(ProcessSpec spec, std::chrono::milliseconds time_limit);

}  // namespace vellumar::platform
