#pragma once
// The UTC stamp "YYYYMMDD-HHMMSS" in the names of backups and swapped-out folders.
#include <chrono>
#include <cstdint>
#include <string>

namespace vellumar::workspace {

// A Windows file time: 100-nanosecond units since 1601-01-01 UTC, as low and high halves.
// Times before 1970 count as 1970-01-01 00:00:00.
std::string file_stamp(std::uint32_t low, std::uint32_t high);

// The same for a point in time (the current system time or a file's time).
std::string file_stamp(std::chrono::system_clock::time_point time);

}  // namespace vellumar::workspace
