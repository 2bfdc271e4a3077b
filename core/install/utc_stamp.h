#pragma once
#include <string>

namespace vellumar::install {

// The current time in UTC as "YYYYMMDD-HHMMSS", for stamps and backup names.
std::string utc_stamp_now();

}  // namespace vellumar::install
