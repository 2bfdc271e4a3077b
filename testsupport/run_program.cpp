#include "testsupport/run_program.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/env.h"
#include "platform/process.h"

namespace vellumar::testing {

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& args,
                       const RunOptions& options) {
  platform::ProcessSpec spec;
  spec.program = program;
  spec.args = args;
  platform::EnvList env = platform::environment();
  for (const auto& [name, value] : options.env) {
    if (value) platform::env_set(env, name, *value);
    else platform::env_remove(env, name);
  }
  spec.env = std::move(env);
  spec.cwd = options.cwd;
  spec.stdin_mode = platform::Stdio::Pipe;
  spec.stdin_bytes = options.stdin_bytes;

  ProgramRun run;
  auto captured = platform::run_capture(std::move(spec), options.time_limit);
  if (!captured) {
    run.start_error = captured.error();
    // Most tests look at the output and the code alone: the log says why both are empty.
    std::fprintf(stderr, "%s could not be started: %s\n", program.filename().string().c_str(),
                 run.start_error.c_str());
    return run;
  }
  run.code = captured->status.code;
  run.out = std::move(captured->out);
  run.err = std::move(captured->err);
  run.timed_out = captured->timed_out;
  return run;
}

std::vector<ProgramRun> run_at_once(const std::filesystem::path& program,
                                    const std::vector<ParallelRun>& runs,
                                    const RunOptions& options) {
  std::vector<ProgramRun> results(runs.size());
  // The starters wait at a gate of a mutex and a condition variable, not a std::latch: on
  // Windows the library's latch waits through its own table of waiters, which now and then
  // missed the last arrival and left one starter waiting for good.
  std::mutex gate;
  std::condition_variable opened;
  std::size_t arrived = 0;
  std::vector<std::thread> starters;
  for (std::size_t i = 0; i < runs.size(); ++i)
    starters.emplace_back([&, i] {
      RunOptions own = options;
      own.stdin_bytes = runs[i].stdin_bytes;
      {
        std::unique_lock hold(gate);
        if (++arrived == runs.size()) opened.notify_all();
        else opened.wait(hold, [&] { return arrived == runs.size(); });
      }
      results[i] = run_program(program, runs[i].args, own);
    });
  for (auto& t : starters) t.join();
  return results;
}

}  // namespace vellumar::testing
