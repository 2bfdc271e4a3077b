#include <csignal>

#include "platform/broken_pipe.h"

namespace vellumar::platform {

void ignore_broken_pipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace vellumar::platform
