#pragma once
// The user's time zone: the offset of local wall-clock time from UTC at a moment.
#include <chrono>

namespace vellumar::platform {

std::chrono::seconds utc_offset(std::chrono::system_clock::time_point when);

}  // namespace vellumar::platform
