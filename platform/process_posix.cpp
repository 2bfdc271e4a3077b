#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/env.h"
#include "platform/process_stream.h"
#include "platform/process_tree.h"

extern char** environ;

namespace vellumar::platform {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

std::string system_message(int err) { return std::system_category().message(err); }

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writing into a pipe whose reader has gone must give EPIPE, not end this process.
void ignore_sigpipe_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction old {};
    if (::sigaction(SIGPIPE, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
      ::signal(SIGPIPE, SIG_IGN);
  });
}

bool is_executable_file(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(p.c_str(), X_OK) == 0;
}

// A bare program name is looked up in the PATH the child will see, as the shell would.
Result<fs::path> resolve_program(const fs::path& program, const std::optional<EnvList>& env) {
  const std::string text = program.string();
  if (text.empty()) return fail(system_message(ENOENT));
  if (text.find('/') != std::string::npos) return program;
  std::optional<std::string> path = env ? env_get(*env, "PATH") : get_env("PATH");
  if (!path) path = "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= path->size()) {
    size_t end = path->find(':', start);
    if (end == std::string::npos) end = path->size();
    std::string dir = path->substr(start, end - start);
    fs::path candidate = fs::path(dir.empty() ? "." : dir) / text;
    if (is_executable_file(candidate)) return candidate;
    start = end + 1;
  }
  return fail(system_message(ENOENT));
}

// Writes all bytes to a non-blocking fd, giving up when `wake_fd` becomes readable.
Result<void> write_all(int fd, int wake_fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return fail(system_message(errno));
    pollfd fds[2] = {{fd, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0 && errno != EINTR) return fail(system_message(errno));
    if (fds[1].revents) return fail(system_message(ECANCELED));
  }
  return {};
}

struct Pipe {
  int r = -1, w = -1;
  ~Pipe() {
    close_fd(r);
    close_fd(w);
  }
};

Result<void> open_pipe(Pipe& p) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return fail(system_message(errno));
  p.r = fds[0];
  p.w = fds[1];
  return {};
}

// What a tree's keeper needs, all made ready before it is forked: a copy of a program with
// other threads may make system calls only, until it replaces itself or ends.
struct KeeperPlan {
  const char* program = nullptr;
  char* const* argv = nullptr;
  char* const* envp = nullptr;
  const char* cwd = nullptr;
  int stdio[3] = {-2, -2, -2};  // the descriptor for 0, 1, 2; -1 for /dev/null, -2 inherited
  int report = -1;              // to the starter: the program's id and any start failure
  int life = -1;                // closed (at the latest) when the starter ends
};

constexpr int kReportFd = 3, kLifeFd = 4;

// What comes on the report pipe, in whatever order the keeper and the program write it: each
// message is one write of a kind and a number, too short to be torn.
enum Report : int { kProgramId = 1, kStartFailed = 2 };

void send_report(Report kind, int number) {
  const int message[2] = {kind, number};
  while (::write(kReportFd, message, sizeof message) < 0 && errno == EINTR) {
  }
}

// Ends as the program ended: with its code, or by its signal (without a core of its own).
[[noreturn]] void end_like(int status) {
  if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
  const rlimit no_core{0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  ::kill(::getpid(), sig);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::_exit(128 + sig);
}

// The program itself, forked by its keeper.
[[noreturn]] void exec_program(const KeeperPlan& plan) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::sigaction(sig, &dfl, nullptr);
  if (plan.cwd && ::chdir(plan.cwd) != 0) {
    send_report(kStartFailed, errno);
    ::_exit(127);
  }
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(plan.program, plan.argv, plan.envp);
  send_report(kStartFailed, errno);
  ::_exit(127);
}

// A tree's keeper: the child's process, leading its process group, that starts the program
// and adopts every orphan of the tree (a child subreaper), so that each process the program
// starts stays linked to it, also one in a session of its own or a daemon whose parent ended.
// It ends the whole tree when the starter closes the life pipe or ends, however it ends, and
// on SIGTERM, SIGINT or SIGHUP; it ends as soon as the program has ended, the same way.
[[noreturn]] void run_keeper(const KeeperPlan& plan) {
  ::setpgid(0, 0);
  ::prctl(PR_SET_NAME, "vellumar-keeper", 0, 0, 0);
  ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0);
  struct sigaction ign {};
  ign.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ign, nullptr);
  // Only the descriptors of this tree stay open: a copy of another child's pipe held here
  // would keep that child from ever seeing its end.
  int high[5];
  const int wanted[5] = {plan.stdio[0], plan.stdio[1], plan.stdio[2], plan.report, plan.life};
  for (int i = 0; i < 5; ++i) high[i] = wanted[i] >= 0 ? ::fcntl(wanted[i], F_DUPFD_CLOEXEC, 16) : -1;
  for (int target = 0; target < 3; ++target) {
    if (plan.stdio[target] >= 0) {
      ::dup2(high[target], target);
    } else if (plan.stdio[target] == -1) {
      const int null_fd = ::open("/dev/null", O_RDWR);
      if (null_fd >= 0 && null_fd != target) {
        ::dup2(null_fd, target);
        ::close(null_fd);
      }
    }
  }
  ::dup2(high[3], kReportFd);
  ::dup2(high[4], kLifeFd);
  ::fcntl(kReportFd, F_SETFD, FD_CLOEXEC);
  ::fcntl(kLifeFd, F_SETFD, FD_CLOEXEC);
  ::close_range(kLifeFd + 1, ~0U, 0);

  const pid_t program = ::_Fork();
  if (program == 0) exec_program(plan);
  if (program < 0) {
    send_report(kStartFailed, errno);
    ::_exit(127);
  }
  send_report(kProgramId, program);
  ::close(kReportFd);
  for (int fd = 0; fd < 3; ++fd) ::close(fd);

  // Every signal is still blocked, as the starter forked: these few are read from a descriptor.
  sigset_t watched;
  sigemptyset(&watched);
  for (const int sig : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&watched, sig);
  const int signals = ::signalfd(-1, &watched, SFD_CLOEXEC);
  bool life_open = true;
  for (;;) {
    pollfd fds[2] = {{signals, POLLIN, 0}, {life_open ? kLifeFd : -1, POLLIN, 0}};
    // Without a signal descriptor the children are looked at every 50 ms instead.
    if (::poll(fds, 2, signals < 0 ? 50 : -1) < 0 && errno != EINTR) fds[1].revents = POLLHUP;
    bool end_tree = false;
    if (fds[1].revents) {
      life_open = false;
      ::close(kLifeFd);
      end_tree = true;
    }
    if (fds[0].revents) {
      signalfd_siginfo info[8];
      const ssize_t n = ::read(signals, info, sizeof info);
      for (ssize_t i = 0; i < n / static_cast<ssize_t>(sizeof info[0]); ++i)
        if (info[i].ssi_signo != SIGCHLD) end_tree = true;
    }
    if (end_tree) tree::end(::getpid(), false);
    int status = 0;
    for (pid_t done; (done = ::waitpid(-1, &status, WNOHANG)) > 0;)
      if (done == program) end_like(status);
  }
}

// Starts a held tree: forks its keeper, which starts the program. Gives the keeper's id and the
// program's, or the program's start failure.
Result<std::pair<pid_t, pid_t>> start_keeper(const KeeperPlan& plan, Pipe& report, Pipe& life) {
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t keeper = ::_Fork();
  if (keeper == 0) run_keeper(plan);
  const int fork_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (keeper < 0) return fail(system_message(fork_error));
  ::setpgid(keeper, keeper);  // either side may come first
  // The keeper's copies are the ones it needs; the report ends once the program runs.
  close_fd(report.w);
  close_fd(life.r);
  // The program's id from the keeper, and from the program the reason it could not start; the
  // report ends once the program runs (its end of the pipe closes as it starts).
  pid_t program = -1;
  int start_error = 0;
  for (;;) {
    int message[2];
    size_t got = 0;
    while (got < sizeof message) {
      ssize_t n = ::read(report.r, reinterpret_cast<char*>(message) + got, sizeof message - got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    if (got < sizeof message) break;
    if (message[0] == kProgramId) program = message[1];
    else if (message[0] == kStartFailed) start_error = message[1];
  }
  if (program > 0 && start_error == 0) return std::pair{keeper, program};
  int status = 0;
  while (::waitpid(keeper, &status, 0) < 0 && errno == EINTR) {
  }
  return fail(system_message(start_error ? start_error : EIO));
}

// The children of this program that are not yet reaped, by id, so that a tree kill by id takes
// the kill of the child's own and never walks from an id that another process now has.
// Never destroyed: a detached child may end after this program's statics are gone.
std::mutex& children_mu = *new std::mutex;
std::map<pid_t, Child::State*>& live_children() {
  static auto* table = new std::map<pid_t, Child::State*>;
  return *table;
}
}  // namespace

struct Child::State {
  pid_t pid = -1;          // the child: the program, or the keeper of its held tree
  pid_t program_pid = -1;  // the program itself
  int life_w = -1;         // a held tree's life pipe: its keeper ends the tree once it closes

  std::mutex mu;  // guards reaped/status and the kill against reaping
  bool reaped = false;
  ExitStatus status;

  std::mutex stdin_mu;
  int stdin_fd = -1;
  int wake_r = -1, wake_w = -1;

  std::mutex out_mu;
  std::string out, err;
  size_t capture_limit = kCaptureLimit;
  size_t line_limit = kLineLimit;
  std::atomic<bool> cut{false};

  std::mutex done_mu;
  std::condition_variable done_cv;
  int readers_running = 0;

  std::thread out_reader, err_reader, stdin_writer;

  ~State() {
    for (auto* t : {&out_reader, &err_reader, &stdin_writer})
      if (t->joinable()) t->join();
    {
      std::lock_guard lock(children_mu);
      if (auto it = live_children().find(pid); it != live_children().end() && it->second == this)
        live_children().erase(it);
    }
    close_fd(life_w);
    close_fd(stdin_fd);
    close_fd(wake_r);
    close_fd(wake_w);
  }

  void read_stream(int fd, const LineSink& sink, const std::function<void()>& on_skip,
                   std::string* collected) {
    StreamLines lines(sink, collected, out_mu, capture_limit, line_limit, cut, on_skip);
    char buf[65536];
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {wake_r, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (fds[1].revents) break;
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) break;
      lines.feed(std::string_view(buf, static_cast<size_t>(n)));
    }
    lines.finish();
    ::close(fd);
    std::lock_guard lock(done_mu);
    --readers_running;
    done_cv.notify_all();
  }

  // Reaps the child if it has ended; true once reaped.
  bool try_reap() {
    std::lock_guard lock(mu);
    if (reaped) return true;
    int st = 0;
    pid_t r = ::waitpid(pid, &st, WNOHANG);
    if (r == 0) return false;
    if (r < 0 && errno == EINTR) return false;
    reaped = true;
    if (r > 0 && WIFEXITED(st)) {
      status = {WEXITSTATUS(st), 0};
    } else if (r > 0 && WIFSIGNALED(st)) {
      status = {128 + WTERMSIG(st), WTERMSIG(st)};
    } else {
      status = {255, 0};
    }
    return true;
  }
};

Child::Child(std::unique_ptr<State> state) : state_(std::move(state)) {}
Child::Child(Child&&) noexcept = default;
Child& Child::operator=(Child&& other) noexcept {
  if (this != &other) {
    Child dying(std::move(*this));
    state_ = std::move(other.state_);
  }
  return *this;
}

Child::~Child() {
  if (!state_) return;
  bool running;
  {
    std::lock_guard lock(state_->done_mu);
    running = state_->readers_running > 0;
  }
  if (running || !state_->try_reap()) kill_tree();
  // Also frees a stdin writer blocked on a pipe that some stray process still holds.
  stop_reading();
  wait();
}

Result<Child> Child::spawn(ProcessSpec spec) {
  ignore_sigpipe_once();
  fs::path program = TRY(resolve_program(spec.program, spec.env));

  auto state = std::make_unique<State>();
  Pipe in, out, err, wake;
  TRY(open_pipe(wake));
  if (spec.stdin_mode == Stdio::Pipe) TRY(open_pipe(in));
  if (spec.stdout_mode == Stdio::Pipe) TRY(open_pipe(out));
  if (spec.stderr_mode == Stdio::Pipe) TRY(open_pipe(err));

  std::string argv0 = spec.program.string();
  std::vector<char*> argv;
  argv.push_back(argv0.data());
  for (auto& a : spec.args) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  std::vector<char*> envp;
  if (spec.env) {
    for (const auto& [n, v] : *spec.env) env_text.push_back(n + "=" + v);
    for (auto& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
  }
  std::string cwd = spec.cwd ? spec.cwd->string() : std::string();

  pid_t pid = -1, program_pid = -1;
  Pipe life;
  if (spec.hold_tree) {
    Pipe report;
    TRY(open_pipe(report));
    TRY(open_pipe(life));
    auto source = [](Stdio mode, int pipe_end) {
      return mode == Stdio::Pipe ? pipe_end : mode == Stdio::Null ? -1 : -2;
    };
    KeeperPlan plan;
    plan.program = program.c_str();
    plan.argv = argv.data();
    plan.envp = spec.env ? envp.data() : environ;
    plan.cwd = spec.cwd ? cwd.c_str() : nullptr;
    plan.stdio[0] = source(spec.stdin_mode, in.r);
    plan.stdio[1] = source(spec.stdout_mode, out.w);
    plan.stdio[2] = source(spec.stderr_mode, err.w);
    plan.report = report.w;
    plan.life = life.r;
    auto started = start_keeper(plan, report, life);
    if (!started) return fail(started.error());
    std::tie(pid, program_pid) = *started;
  } else {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    auto connect = [&](Stdio mode, int pipe_end, int target, int null_flags) {
      if (mode == Stdio::Pipe) posix_spawn_file_actions_adddup2(&actions, pipe_end, target);
      else if (mode == Stdio::Null)
        posix_spawn_file_actions_addopen(&actions, target, "/dev/null", null_flags, 0);
    };
    connect(spec.stdin_mode, in.r, 0, O_RDONLY);
    connect(spec.stdout_mode, out.w, 1, O_WRONLY);
    connect(spec.stderr_mode, err.w, 2, O_WRONLY);
    // Descriptors that other threads open without close-on-exec must not leak into the child.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (spec.cwd) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(),
                           spec.env ? envp.data() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) return fail(system_message(rc));
    program_pid = pid;
  }

  State& s = *state;
  s.pid = pid;
  s.program_pid = program_pid;
  std::swap(s.life_w, life.w);
  {
    std::lock_guard lock(children_mu);
    live_children()[pid] = &s;
  }
  s.capture_limit = spec.capture_limit;
  s.line_limit = spec.line_limit;
  std::swap(s.wake_r, wake.r);
  std::swap(s.wake_w, wake.w);
  close_fd(in.r);
  close_fd(out.w);
  close_fd(err.w);

  auto start_reader = [&s](Pipe& p, std::thread& reader, LineSink sink,
                           std::function<void()> on_skip, std::string* into) {
    if (p.r < 0) return;
    {
      std::lock_guard lock(s.done_mu);
      s.readers_running++;
    }
    reader = std::thread([&s, fd = std::exchange(p.r, -1), sink = std::move(sink),
                          on_skip = std::move(on_skip), into] {
      s.read_stream(fd, sink, on_skip, into);
    });
  };
  start_reader(out, s.out_reader, std::move(spec.on_stdout_line), std::move(spec.on_stdout_skip),
               &s.out);
  start_reader(err, s.err_reader, std::move(spec.on_stderr_line), {}, &s.err);
  if (in.w >= 0) {
    s.stdin_fd = std::exchange(in.w, -1);
    ::fcntl(s.stdin_fd, F_SETFL, ::fcntl(s.stdin_fd, F_GETFL) | O_NONBLOCK);
    if (!spec.stdin_bytes.empty() || !spec.keep_stdin_open) {
      // The writer owns the stdin pipe while it runs; later writes join it first, so they
      // follow its bytes.
      s.stdin_writer = std::thread(
          [&s, bytes = std::move(spec.stdin_bytes), keep = spec.keep_stdin_open] {
            if (!write_all(s.stdin_fd, s.wake_r, bytes) || !keep) close_fd(s.stdin_fd);
          });
    }
  }
  return Child(std::move(state));
}

int Child::pid() const { return state_ ? state_->pid : -1; }

Result<void> Child::write_stdin(std::string_view bytes) {
  std::lock_guard lock(state_->stdin_mu);
  if (state_->stdin_writer.joinable()) state_->stdin_writer.join();
  if (state_->stdin_fd < 0) return fail(system_message(EPIPE));
  auto r = write_all(state_->stdin_fd, state_->wake_r, bytes);
  if (!r) close_fd(state_->stdin_fd);
  return r;
}

void Child::close_stdin() {
  std::lock_guard lock(state_->stdin_mu);
  if (state_->stdin_writer.joinable()) state_->stdin_writer.join();
  close_fd(state_->stdin_fd);
}

std::optional<ExitStatus> Child::wait(std::optional<std::chrono::milliseconds> limit) {
  State& s = *state_;
  std::optional<Clock::time_point> deadline;
  if (limit) deadline = Clock::now() + *limit;
  auto sleep_for = std::chrono::milliseconds(1);
  while (!s.try_reap()) {
    if (deadline && Clock::now() >= *deadline) return std::nullopt;
    auto nap = sleep_for;
    if (deadline) nap = std::min(nap, std::chrono::duration_cast<std::chrono::milliseconds>(
                                          *deadline - Clock::now()) + std::chrono::milliseconds(1));
    std::this_thread::sleep_for(nap);
    sleep_for = std::min(sleep_for * 2, std::chrono::milliseconds(10));
  }
  {
    std::unique_lock lock(s.done_mu);
    auto done = [&] { return s.readers_running == 0; };
    if (deadline) {
      if (!s.done_cv.wait_until(lock, *deadline, done)) return std::nullopt;
    } else {
      s.done_cv.wait(lock, done);
    }
  }
  for (auto* t : {&s.out_reader, &s.err_reader})
    if (t->joinable()) t->join();
  return s.status;
}

void Child::kill_tree() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (!s.reaped) {
    tree::end(s.pid, true);
  } else {
    // The group outlives its leader while processes of it remain, so this also reaches them
    // after the child itself was reaped (its id may belong to another process by now).
    ::kill(-s.pid, SIGKILL);
  }
}

void Child::kill_alone() {
  State& s = *state_;
  std::lock_guard lock(s.mu);
  if (!s.reaped) ::kill(s.program_pid, SIGKILL);
}

std::optional<ExitStatus> Child::exit_status() {
  if (!state_->try_reap()) return std::nullopt;
  std::lock_guard lock(state_->mu);
  return state_->status;
}

void Child::stop_reading() {
  char byte = 1;
  while (::write(state_->wake_w, &byte, 1) < 0 && errno == EINTR) {
  }
}

std::string Child::take_stdout() {
  std::lock_guard lock(state_->out_mu);
  return std::exchange(state_->out, {});
}

std::string Child::take_stderr() {
  std::lock_guard lock(state_->out_mu);
  return std::exchange(state_->err, {});
}

bool Child::output_cut() const { return state_->cut; }

void Child::detach() {
  std::thread([child = Child(std::move(state_))]() mutable { child.wait(); }).detach();
}

void kill_process_tree(int pid) {
  if (pid <= 0) return;
  {
    std::lock_guard lock(children_mu);
    if (auto it = live_children().find(pid); it != live_children().end()) {
      Child::State& s = *it->second;
      std::lock_guard child_lock(s.mu);
      if (!s.reaped) tree::end(pid, true);
      else ::kill(-pid, SIGKILL);
      return;
    }
  }
  tree::end(pid, true);
}

}  // namespace vellumar::platform
