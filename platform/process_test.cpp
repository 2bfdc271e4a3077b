#include "platform/process.h"

#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "testsupport/fake_program.h"
#include "testsupport/memory_bound.h"
#include "testsupport/process_state.h"
#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// With sh -c the word after the script becomes $0. The fixed "sh" fills that place, so args start
// at $1 and "$@" yields exactly them; without it the first argument would be lost from "$@".
ProcessSpec sh(std::string script, std::vector<std::string> args = {}) {
  ProcessSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", std::move(script), "sh"};
  for (auto& a : args) spec.args.push_back(std::move(a));
  return spec;
}

using vellumar::testing::process_gone;

TEST(Process, PassesEachArgumentAsOneWord) {
  // These words would come out changed if a shell or a joined command line read them on the way:
  // the empty one would vanish, $HOME would expand, * would match files and the space would split
  // the first in two.
  std::vector<std::string> words = {"가나다 라마", "\"quoted\"", "it's", "", "a\\\"b", "$HOME",
                                    "; rm -rf x", "*"};
  auto r = run_capture(sh("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", words), 10s);
  ASSERT_TRUE(r.has_value()) << r.error();
  // The brackets show where each word begins and ends: the empty word must appear as a line of its
  // own, [], and not be missing.
  std::string expected;
  for (auto& w : words) expected += "[" + w + "]\n";
  EXPECT_EQ(r->out, expected);
  EXPECT_TRUE(r->status.success());
}

TEST(Process, ExplicitEnvironmentIsTheWholeEnvironment) {
  EnvList env = environment();
  env_set(env, "VELLUMAR_PROBE_KEEP", "남김");
  env_set(env, "VELLUMAR_PROBE_DROP", "x");
  env_set(env, "VELLUMAR_PROBE_KEEP", "바뀜");  // replaced in place, not doubled
  // The predicate says which names stay, so this drops one variable and keeps the rest, with the
  // PATH that the bare name env needs below.
  env = env_filter(env, [](const std::string& n) { return n != "VELLUMAR_PROBE_DROP"; });
  EXPECT_EQ(env_get(env, "VELLUMAR_PROBE_KEEP"), "바뀜");
  EXPECT_EQ(env_get(env, "VELLUMAR_PROBE_DROP"), std::nullopt);

  ProcessSpec spec;
  spec.program = "env";  // found through the PATH of the given environment
  spec.env = env;
  auto r = run_capture(spec, 10s);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_NE(r->out.find("VELLUMAR_PROBE_KEEP=바뀜\n"), std::string::npos);
  EXPECT_EQ(r->out.find("VELLUMAR_PROBE_DROP"), std::string::npos);

  // This list has no PATH, hence the full path of the program. The output must be this one line: a
  // variable added from the parent's environment would show as a second.
  spec.env = EnvList{{"ONLY", "1"}};
  spec.program = "/usr/bin/env";
  r = run_capture(spec, 10s);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->out, "ONLY=1\n");

  env_remove(env, "VELLUMAR_PROBE_KEEP");
  EXPECT_EQ(env_get(env, "VELLUMAR_PROBE_KEEP"), std::nullopt);
}

TEST(Process, CapturesBothStreamsBeyondThePipeBuffer) {
  // The child fills stderr before it writes stdout: a reader that drained one stream after
  // the other would hang here.
  auto r = run_capture(sh("head -c 300000 /dev/zero | tr '\\0' e >&2; "
                          "head -c 500000 /dev/zero | tr '\\0' o; exit 3"),
                       30s);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_FALSE(r->timed_out);
  // The code comes from the script's last command, so 3 also shows that the child got past both
  // writes.
  EXPECT_EQ(r->status.code, 3);
  EXPECT_EQ(r->out, std::string(500000, 'o'));
  EXPECT_EQ(r->err, std::string(300000, 'e'));
}

// A child that writes far more than any answer holds: each stream keeps its bound, the child is
// drained to its own end (never blocked on a full pipe), and the cut is told, not hidden.
TEST(Process, FloodedStreamsKeepTheirBoundAndDrainTheRest) {
  // 1073741824 bytes are 1 GiB, twice the 512 << 20 (536870912) handed to the memory bound below,
  // so a reader that kept the whole stream could not stay within it.
  const std::string gib_of_zeros = "head -c 1073741824 /dev/zero";
  struct Case {
    const char* what;
    std::string script;
    bool sink;
    std::vector<std::string> lines;  // what the sink received
    std::size_t kept;                // collected stdout bytes
    bool cut;
  };
  // In the third case 20000000 bytes without a line end pass the line limit, so that line is
  // dropped whole and marks the cut, yet reading goes on: "after" arrives without its \r, and
  // "last" arrives although no line end follows it. Where a sink takes the lines nothing is
  // collected, so kept is 0; without one, exactly kCaptureLimit bytes stay.
  const Case cases[] = {
      {"collected bytes", gib_of_zeros, false, {}, kCaptureLimit, true},
      {"one line without end", gib_of_zeros, true, {}, 0, true},
      {"a long line, then short ones",
       "head -c 20000000 /dev/zero; printf '\\nafter\\r\\nlast'", true, {"after", "last"}, 0, true},
      {"lines within the bounds", "printf 'a\\nb\\n'", true, {"a", "b"}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vellumar::testing::MemoryBound bound(512 << 20);
    std::vector<std::string> lines;
    auto spec = sh(c.script);
    // With stderr discarded just one stream is read, so the cut flag can only speak of stdout.
    spec.stderr_mode = Stdio::Null;
    if (c.sink) spec.on_stdout_line = [&](std::string_view line) { lines.emplace_back(line); };
    auto r = run_capture(std::move(spec), 60s);
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_FALSE(r->timed_out);
    EXPECT_TRUE(r->status.success());
    EXPECT_EQ(r->out.size(), c.kept);
    EXPECT_EQ(r->cut, c.cut);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(Process, TimeLimitEndsTheChild) {
  auto start = Clock::now();
  // The text printed before the limit must survive the kill. sleep inherits the stdout pipe from
  // the shell, so if it outlived the shell the pipe would stay open for the full 30 seconds; the
  // 10s bound below would catch that.
  auto r = run_capture(sh("echo started; sleep 30"), 300ms);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_TRUE(r->timed_out);
  EXPECT_EQ(r->status.signal, SIGKILL);
  EXPECT_EQ(r->out, "started\n");
  EXPECT_LT(Clock::now() - start, 10s);
}

TEST(Process, TreeKillEndsGrandchildren) {
  // The sink runs on a reader thread while this thread polls, so both take the lock. The script
  // prints a single line, so the string no longer changes once it is seen filled.
  std::mutex mu;
  std::string grandchild;
  // $! is the id of the sleep put in the background; the closing wait keeps the shell alive as its
  // parent, so there is a tree of two to kill.
  auto spec = sh("sleep 300 & echo $!; wait");
  spec.on_stdout_line = [&](std::string_view line) {
    std::lock_guard lock(mu);
    grandchild = std::string(line);
  };
  auto child = Child::spawn(spec);
  ASSERT_TRUE(child.has_value()) << child.error();
  auto deadline = Clock::now() + 10s;
  for (;;) {
    {
      std::lock_guard lock(mu);
      if (!grandchild.empty()) break;
    }
    ASSERT_LT(Clock::now(), deadline);
    std::this_thread::sleep_for(5ms);
  }
  int gpid = std::stoi(grandchild);
  EXPECT_FALSE(process_gone(gpid));
  // An empty result means the limit passed with the tree still running, so the end seen below is
  // the work of kill_tree.
  EXPECT_FALSE(child->wait(100ms).has_value());

  child->kill_tree();
  // The grandchild holds the stdout pipe too: the wait ends only once it is gone as well.
  auto status = child->wait(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGKILL);
  // Killed is not yet gone: with the shell dead, the grandchild has to be reaped by whichever
  // process adopts it, which may take a moment, hence the polling.
  deadline = Clock::now() + 5s;
  while (!process_gone(gpid) && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(process_gone(gpid));
}

TEST(Process, KillByPidEndsTheTree) {
  auto child = Child::spawn(sh("sleep 300 & wait"));
  ASSERT_TRUE(child.has_value()) << child.error();
  // Just the number is passed, yet the Child still collects the status. Its wait also needs the
  // sleep to be gone, since that holds the output pipe.
  kill_process_tree(child->pid());
  auto status = child->wait(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->signal, SIGKILL);
}

TEST(Process, StdinBytesThenWritesWhileRunning) {
  ProcessSpec spec;
  spec.program = "cat";
  spec.stdin_mode = Stdio::Pipe;
  spec.stdin_bytes = "첫 줄\n";
  // stdin_bytes go first and the pipe then stays open for write_stdin. cat ends only at the end of
  // its input, so without close_stdin the wait below would run into its limit.
  spec.keep_stdin_open = true;
  std::vector<std::string> lines;
  std::mutex mu;
  spec.on_stdout_line = [&](std::string_view l) {
    std::lock_guard lock(mu);
    lines.emplace_back(l);
  };
  auto child = Child::spawn(spec);
  ASSERT_TRUE(child.has_value()) << child.error();
  ASSERT_TRUE(child->write_stdin("ABCD-1234\n").has_value());
  child->close_stdin();
  EXPECT_FALSE(child->write_stdin("late").has_value());
  auto status = child->wait(10s);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->success());
  EXPECT_EQ(lines, (std::vector<std::string>{"첫 줄", "ABCD-1234"}));

  // Bytes alone: stdin is closed after them, so the child sees its end of input.
  spec = sh("cat; echo end");
  spec.stdin_mode = Stdio::Pipe;
  // 200000 bytes are more than a pipe's usual 64 KiB, and cat sends them straight back: input must
  // be written while output is read, or both sides would block on full pipes.
  spec.stdin_bytes = std::string(200000, 'x');
  auto r = run_capture(spec, 10s);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->out, std::string(200000, 'x') + "end\n");
}

TEST(Process, LinesThatAreNotUtf8DoNotStopTheReader) {
  std::vector<std::string> out, err;
  std::mutex mu;
  // Octal \377, \376 and \300 are the bytes ff, fe and c0, which occur in no valid UTF-8. The two
  // line ends in a row make an empty line that must be delivered too, and each stream closes with
  // a line that has no end.
  auto spec = sh("printf 'a\\r\\n\\377\\376\\n\\n\\300\\n'; printf 'e1\\ne2' >&2; printf 'last'");
  spec.on_stdout_line = [&](std::string_view l) {
    std::lock_guard lock(mu);
    out.emplace_back(l);
  };
  spec.on_stderr_line = [&](std::string_view l) {
    std::lock_guard lock(mu);
    err.emplace_back(l);
  };
  auto child = Child::spawn(spec);
  ASSERT_TRUE(child.has_value()) << child.error();
  ASSERT_TRUE(child->wait(10s).has_value());
  EXPECT_EQ(out, (std::vector<std::string>{"a", "\xff\xfe", "", "\xc0", "last"}));
  EXPECT_EQ(err, (std::vector<std::string>{"e1", "e2"}));
}

TEST(Process, WorkingFolderAndNullStreams) {
  testing::TempDir dir;
  auto spec = sh("pwd; cat");  // stdin is /dev/null by default: cat ends at once
  spec.cwd = dir.path();
  auto r = run_capture(spec, 10s);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->out, dir.path().string() + "\n");

  spec = sh("echo hidden; echo seen >&2");
  spec.stdout_mode = Stdio::Null;
  r = run_capture(spec, 10s);
  ASSERT_TRUE(r.has_value()) << r.error();
  EXPECT_EQ(r->out, "");
  EXPECT_EQ(r->err, "seen\n");
}

TEST(Process, StartFailureGivesTheSystemDescription) {
  testing::TempDir dir;
  testing::write_file(dir.path() / "plain.txt", "not a program");
  struct Case {
    const char* name;
    std::filesystem::path program;
    std::optional<std::filesystem::path> cwd;
    const char* error;
  };
  // Executable by its permission bits but with no #! line and no binary format, so the kernel
  // refuses it. The expected text shows that no shell is tried in its place.
  testing::write_file(dir.path() / "no-format", "neither a program nor a script");
  std::filesystem::permissions(dir.path() / "no-format", std::filesystem::perms::owner_all);
  const Case cases[] = {
      {"missing path", dir.path() / "nope", {}, "No such file or directory"},
      {"missing name", "vellumar-no-such-program", {}, "No such file or directory"},
      {"not executable", dir.path() / "plain.txt", {}, "Permission denied"},
      {"no format", dir.path() / "no-format", {}, "Exec format error"},
      {"missing folder", "/bin/true", dir.path() / "gone", "No such file or directory"},
  };
  // A held program is started by its keeper, one process further away, so its start error has to
  // travel back and read the same as a plain child's.
  for (bool held : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(held ? "held tree" : "plain child");
      ProcessSpec spec;
      spec.program = c.program;
      spec.cwd = c.cwd;
      spec.hold_tree = held;
      auto child = Child::spawn(spec);
      ASSERT_FALSE(child.has_value()) << c.name;
      EXPECT_EQ(child.error(), c.error) << c.name;
    }
  }
}

TEST(Process, DroppingARunningChildEndsIt) {
  // Outlives the block below, where the Child's destructor runs. The check after it does not poll:
  // the child has to be ended by the time the destructor returns.
  int pid;
  {
    auto child = Child::spawn(sh("sleep 300"));
    ASSERT_TRUE(child.has_value()) << child.error();
    pid = child->pid();
  }
  EXPECT_TRUE(process_gone(pid));
}

TEST(Process, ExitStatusAndKillAloneLeaveTheChildsOwnChildren) {
  for (bool held : {false, true}) {
    SCOPED_TRACE(held ? "held tree" : "plain child");
    // Each child prints its helper's id once the helper runs.
    auto with_helper = [&](const char* script, std::atomic<int>& helper) {
      auto spec = sh(script);
      spec.hold_tree = held;
      // The sink refers to the caller's atomic, so that is declared before its Child and outlives
      // the reader. Zero stands for an id not printed yet.
      spec.on_stdout_line = [&helper](std::string_view line) { helper = std::atoi(std::string(line).c_str()); };
      return Child::spawn(spec);
    };
    // The helper keeps the output pipe open after the child itself has ended.
    std::atomic<int> helper{0};
    auto started = with_helper("sleep 30 & echo $!; exit 7", helper);
    ASSERT_TRUE(started);
    Child child = std::move(*started);
    std::optional<ExitStatus> status;
    // 3000 rounds of 10 ms make up to 30 seconds. exit_status looks at the child alone, so it
    // answers while the helper still holds the pipe.
    for (int i = 0; i < 3000 && !(status = child.exit_status()); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->code, 7);
    EXPECT_FALSE(child.wait(50ms));  // the helper still holds the pipe
    child.kill_tree();
    EXPECT_TRUE(child.wait(30s));
    EXPECT_TRUE(testing::all_gone({helper}));

    std::atomic<int> second_helper{0};
    auto second = with_helper("sleep 30 & echo $! ; wait", second_helper);
    ASSERT_TRUE(second);
    // The id must be in before the kill: a shell killed earlier might not have started its helper,
    // and the checks below would have nothing to look at.
    for (int i = 0; i < 3000 && second_helper == 0; ++i) std::this_thread::sleep_for(10ms);
    ASSERT_GT(second_helper, 0);
    second->kill_alone();
    // Each round overwrites status, so the 7 left from the first child cannot be taken for this
    // one's result.
    for (int i = 0; i < 3000 && !(status = second->exit_status()); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->signal, SIGKILL);
    // kill_alone ends the shell and spares the helper, which keeps the pipe open, so this wait
    // runs out of time.
    EXPECT_FALSE(second->wait(50ms));
    EXPECT_FALSE(process_gone(second_helper));
    second->kill_tree();
    EXPECT_TRUE(second->wait(30s));
    EXPECT_TRUE(testing::all_gone({second_helper}));
  }
}

// A held tree's program runs under its keeper: what it gets and how it ends must be what a
// plain child gets.
TEST(HeldTree, StartsTheProgramAsAPlainChildDoes) {
  testing::TempDir dir;
  struct Case {
    const char* name;
    ProcessSpec spec;
  };
  std::vector<Case> cases;
  cases.push_back({"words", sh("for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done", {"가 나", "", "$HOME"})});
  cases.push_back({"stdin bytes and both streams", sh("cat; echo end; echo 오류 >&2; exit 3")});
  cases.back().spec.stdin_mode = Stdio::Pipe;
  cases.back().spec.stdin_bytes = std::string(200000, 'x');
  cases.push_back({"folder, no stdin", sh("pwd; cat")});
  cases.back().spec.cwd = dir.path();
  cases.push_back({"whole environment", ProcessSpec{}});
  cases.back().spec.program = "/usr/bin/env";
  cases.back().spec.env = EnvList{{"ONLY", "1"}};
  // The shell ends itself with SIGTERM, so "after" is not printed and the held run has to report
  // that same signal.
  cases.push_back({"ended by a signal", sh("echo before; kill -TERM $$; echo after")});
  cases.push_back({"stdout to nothing", sh("echo hidden; echo seen >&2")});
  cases.back().spec.stdout_mode = Stdio::Null;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = run_capture(c.spec, 30s);
    // A copy that differs in hold_tree alone, so a difference in the results comes from the
    // holding.
    ProcessSpec held_spec = c.spec;
    held_spec.hold_tree = true;
    auto held = run_capture(held_spec, 30s);
    ASSERT_TRUE(plain.has_value()) << plain.error();
    ASSERT_TRUE(held.has_value()) << held.error();
    EXPECT_EQ(held->out, plain->out);
    EXPECT_EQ(held->err, plain->err);
    EXPECT_EQ(held->status.code, plain->status.code);
    EXPECT_EQ(held->status.signal, plain->status.signal);
    EXPECT_FALSE(held->timed_out);
  }
}

// An agent's helpers of every kind: one in its process group, one in a session of its own and a
// daemon whose parent is gone (the stand-in program plays this; each writes its id).
class HeldTreeEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::place_fake_program(agent(), "pid agent.pid\nspawn group.pid helper.play\ndetach session.pid helper.play\n"
                                         "daemon daemon.pid helper.play\nsleep 60000\n");
    testing::write_file(dir.path() / "helper.play", "sleep 60000\n");
  }
  std::filesystem::path agent() const { return dir.path() / "agent"; }
  ProcessSpec held_agent() const {
    ProcessSpec spec;
    spec.program = agent();
    spec.cwd = dir.path();
    spec.hold_tree = true;
    return spec;
  }
  std::vector<std::filesystem::path> pid_files() const {
    std::vector<std::filesystem::path> files;
    // The agent's own id comes first; loops that look at the helpers alone start at index 1.
    for (const char* name : {"agent.pid", "group.pid", "session.pid", "daemon.pid"})
      files.push_back(dir.path() / name);
    return files;
  }
  // Starts the agent with none of its ids written yet; gives them once all are.
  Result<Child> start() {
    // Several starts share one folder: an id left by an earlier round would be taken for one of
    // the new tree.
    for (const auto& f : pid_files()) std::filesystem::remove(f);
    return Child::spawn(held_agent());
  }
  std::vector<int> started_tree() {
    const auto files = pid_files();
    auto pids = testing::wait_for_pids(files);
    for (size_t i = 0; i < pids.size(); ++i) EXPECT_GT(pids[i], 0) << files[i];
    return pids;
  }
  testing::TempDir dir;
};

TEST_F(HeldTreeEnd, EveryWayOfEndingItEndsEveryProcessInIt) {
  struct Case {
    const char* name;
    // Takes the optional itself, since one way of ending the tree is to destroy the Child, which
    // leaves nothing to wait on.
    std::function<void(std::optional<Child>&)> end;
  };
  const Case cases[] = {
      {"kill_tree", [](std::optional<Child>& c) { c->kill_tree(); }},
      {"kill_process_tree", [](std::optional<Child>& c) { kill_process_tree(c->pid()); }},
      {"the child dropped", [](std::optional<Child>& c) { c.reset(); }},
      {"its keeper told to", [](std::optional<Child>& c) { ::kill(c->pid(), SIGTERM); }},
  };
  // Another child of this program, beside the tree: no way of ending the tree may reach it.
  ProcessSpec other_spec;
  other_spec.program = "sleep";
  other_spec.args = {"300"};
  auto other = Child::spawn(other_spec);
  ASSERT_TRUE(other.has_value()) << other.error();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Child> child;
    auto started = start();
    ASSERT_TRUE(started.has_value()) << started.error();
    child.emplace(std::move(*started));
    const auto pids = started_tree();
    c.end(child);
    if (child) {
      auto status = child->wait(60s);
      ASSERT_TRUE(status.has_value());
      // Expected even where the keeper got SIGTERM: the signal sent to the keeper is not the one
      // reported.
      EXPECT_EQ(status->signal, SIGKILL);
    }
    EXPECT_TRUE(testing::all_gone(pids));
    EXPECT_FALSE(other->exit_status());
  }
}

TEST_F(HeldTreeEnd, WhatIsLeftOnceTheProgramEndedByItselfRunsOn) {
  // Replaces the play from SetUp: the same three helpers, but the agent exits with 5 and leaves
  // them behind.
  testing::place_fake_program(agent(), "pid agent.pid\nspawn group.pid helper.play\ndetach session.pid helper.play\n"
                                       "daemon daemon.pid helper.play\nexit 5\n");
  auto child = start();
  ASSERT_TRUE(child.has_value()) << child.error();
  const auto pids = started_tree();
  std::optional<ExitStatus> status;
  for (int i = 0; i < 3000 && !(status = child->exit_status()); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->code, 5);
  for (size_t i = 1; i < pids.size(); ++i) EXPECT_FALSE(process_gone(pids[i])) << i;
  child->stop_reading();  // the group's helper holds the output
  ASSERT_TRUE(child->wait(60s).has_value());
  { Child dropped = std::move(*child); }
  // Dropping a Child ends a program that still runs; this one ended by itself and was waited for,
  // so the drop must leave the helpers alone.
  for (size_t i = 1; i < pids.size(); ++i) EXPECT_FALSE(process_gone(pids[i])) << i;
  for (size_t i = 1; i < pids.size(); ++i) kill_process_tree(pids[i]);
  EXPECT_TRUE(testing::all_gone(pids));
}

}  // namespace
}  // namespace vellumar::platform
