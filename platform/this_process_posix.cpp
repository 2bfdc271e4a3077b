#include "platform/this_process.h"

#include <unistd.h>

namespace vellumar::platform {

long this_process_id() { return static_cast<long>(::getpid()); }

}  // namespace vellumar::platform
