#include "core/install/utc_stamp.h"

#include <chrono>

#include "core/workspace/file_stamp.h"

namespace vellumar::install {

std::string utc_stamp_now() { return workspace::file_stamp(std::chrono::system_clock::now()); }

}  // namespace vellumar::install
