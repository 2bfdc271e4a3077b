#include "platform/pid_alive.h"

#include <signal.h>

#include <cerrno>

namespace vellumar::platform {

bool pid_alive(long pid) {
  if (pid <= 0) return true;
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
}

}  // namespace vellumar::platform
