#include "core/workspace/file_stamp.h"

#include <gtest/gtest.h>

namespace vellumar::workspace {
namespace {

constexpr std::uint64_t kEpoch = 116444736000000000ULL;

std::string stamp(std::uint64_t t) {
  return file_stamp(static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(t >> 32));
}

TEST(FileStamp, WindowsFileTimes) {
  struct Case {
    std::uint64_t time;
    const char* want;
  };
  const Case cases[] = {
      {kEpoch, "19700101-000000"},
      {kEpoch - 1, "19700101-000000"},
      {0, "19700101-000000"},
      {kEpoch + 9999999, "19700101-000000"},  // whole seconds, rounded down
      {kEpoch + 10000000, "19700101-000001"},
      // 2000-02-29 23:59:59, a leap day of a century year
      {kEpoch + 951868799ULL * 10000000, "20000229-235959"},
      // 2024-03-05 06:07:08
      {kEpoch + 1709618828ULL * 10000000, "20240305-060708"},
      // 2100-03-01 00:00:00, after a century year that is not a leap year
      {kEpoch + 4107542400ULL * 10000000, "21000301-000000"},
      // the largest file time
      {0xFFFFFFFFFFFFFFFFULL, "600560528-053610"},
  };
  for (const auto& c : cases) EXPECT_EQ(stamp(c.time), c.want) << c.time;
}

TEST(FileStamp, PointsInTime) {
  using namespace std::chrono;
  EXPECT_EQ(file_stamp(system_clock::time_point(seconds(1709618828) + milliseconds(999))),
            "20240305-060708");
  EXPECT_EQ(file_stamp(system_clock::time_point(seconds(-5))), "19700101-000000");
  EXPECT_EQ(file_stamp(sys_days(2026y / December / 31) + 23h + 59min + 58s), "20261231-235958");
}

}  // namespace
}  // namespace vellumar::workspace
