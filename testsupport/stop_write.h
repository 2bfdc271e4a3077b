#pragma once
// Stopping a program under test inside one chosen write or before one chosen rename, as a kill
// at the worst moment would (stop_write_posix.cpp, loaded with LD_PRELOAD; POSIX tests only).
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vellumar::testing {

using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

struct StopAt {
  std::string write;   // a write to a file whose path holds this text, half done
  std::string rename;  // or a rename to a name that holds this text, not done
  int after = 0;       // such events let through first
  // Created when the program stops (SIGSTOP): kill it there, or let it go on with SIGCONT.
  // Without it the program kills itself at once.
  std::optional<std::filesystem::path> ready;
};

#ifdef VELLUMAR_STOP_WRITE_LIB
inline EnvChanges stop_env(const StopAt& at) {
  EnvChanges env = {{"LD_PRELOAD", std::string(VELLUMAR_STOP_WRITE_LIB)},
                    {"VELLUMAR_STOP_WRITE", at.write},
                    {"VELLUMAR_STOP_RENAME", at.rename},
                    {"VELLUMAR_STOP_AFTER", std::to_string(at.after)}};
  if (at.ready) env.push_back({"VELLUMAR_STOP_READY", at.ready->string()});
  else env.push_back({"VELLUMAR_STOP_READY", std::nullopt});
  return env;
}
#endif

}  // namespace vellumar::testing
