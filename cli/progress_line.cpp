#include "cli/progress_line.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace vellumar::cli {

void print_progress_line(std::string_view text) {
  // Never destroyed: the code reader thread of `auth login` may still print while the process
  // ends.
  static std::mutex& mu = *new std::mutex;
  std::string line = "… ";
  line += text;
  line += '\n';
  std::lock_guard lock(mu);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace vellumar::cli
