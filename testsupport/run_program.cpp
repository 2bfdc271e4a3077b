#include "testsupport/run_program.h"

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
    return run;
  }
  run.code = captured->status.code;
  run.out = std::move(captured->out);
  run.err = std::move(captured->err);
  run.timed_out = captured->timed_out;
  return run;
}

}  // namespace vellumar::testing
