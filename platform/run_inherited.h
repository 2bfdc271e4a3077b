#pragma once
// Runs a program that shares this process's standard streams and waits for it to end.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vellumar::platform {

// Starts `program` with `args` (argv, never a shell), this process's environment plus
// `extra_env` (added or replacing), and inherited standard input, output and error.
// Gives the child's exit code (128 + the signal number when a signal ended it), or the
// system's description of why the program could not be started.
[[nodiscard]] Result<int> run_inherited(
    const std::filesystem::path& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::string>>& extra_env);

}  // namespace vellumar::platform
