/*
 * Both overloads of file_stamp reduce their input to whole seconds since 1970, with earlier times
 * clamped to zero, and pass the count to stamp_of_seconds. That splits it into days and seconds of
 * the day, and civil_from_days turns the days into a date. The work is integer arithmetic
 * throughout, so no time zone or locale enters.
 */
#include "core/workspace/file_stamp.h"

#include <fmt/format.h>

namespace vellumar::workspace {

namespace {

constexpr std::uint64_t kUnixEpochFileTime = 116444736000000000ULL;
constexpr std::uint64_t kTicksPerSecond = 10000000ULL;

// The proleptic Gregorian date of a day count since 1970-01-01, with 400-year eras counted from
// 0000-03-01. Written out because the standard calendar types stop at the year 32767, short of
// the largest file time.
struct Civil {
  std::int64_t year;
  unsigned month, day;
};

Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<std::uint64_t>(z - era * 146097);
  const std::uint64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
  const std::uint64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0, and five of them span 153 days: day 365 of such a year gives mp
  // 11, hence 29 February.
  const std::uint64_t mp = (5 * doy + 2) / 153;
  const auto d = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
  const auto m = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
  // January and February end a March-based year, so they belong to the next calendar year.
  return {y + (m <= 2), m, d};
}

std::string stamp_of_seconds(std::uint64_t secs) {
  const Civil c = civil_from_days(static_cast<std::int64_t>(secs / 86400));
  const std::uint64_t s = secs % 86400;
  return fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", c.year, c.month, c.day, s / 3600,
                     s / 60 % 60, s % 60);
}

}  // namespace

std::string file_stamp(std::uint32_t low, std::uint32_t high) {
  const std::uint64_t t = (static_cast<std::uint64_t>(high) << 32) | low;
  // Without this check the unsigned subtraction below would wrap around to a huge time.
  if (t < kUnixEpochFileTime) return stamp_of_seconds(0);
  return stamp_of_seconds((t - kUnixEpochFileTime) / kTicksPerSecond);
}

std::string file_stamp(std::chrono::system_clock::time_point time) {
  const auto secs =
      std::chrono::floor<std::chrono::seconds>(time.time_since_epoch()).count();
  return stamp_of_seconds(secs < 0 ? 0 : static_cast<std::uint64_t>(secs));
}

}  // namespace vellumar::workspace
