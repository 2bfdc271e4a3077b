#include "platform/this_process.h"

#include <unistd.h>

namespace vellumar::platform {

long this_process_id() { return static_cast<long>(::getpid()); }

std::vector<std::string> this_process_args(int argc, char** argv) {
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void use_byte_exact_stdio() {}

}  // namespace vellumar::platform
