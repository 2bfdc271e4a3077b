#include "platform/this_process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace vellumar::platform {

long this_process_id() { return static_cast<long>(::getpid()); }

bool process_running(long pid) {
  if (pid <= 0) return false;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

std::vector<std::string> this_process_args(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void use_byte_exact_stdio() {}

}  // namespace vellumar::platform
