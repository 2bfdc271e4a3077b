#include "platform/local_time.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {

TEST(LocalTimeTest, OffsetFollowsTheZone) {
  using namespace std::chrono;
  auto now = system_clock::now();
  {
    testing::ScopedEnv tz("TZ", "KST-9");
    EXPECT_EQ(utc_offset(now), hours(9));
  }
  {
    testing::ScopedEnv tz("TZ", "UTC0");
    EXPECT_EQ(utc_offset(now), seconds(0));
  }
}

}  // namespace
}  // namespace vellumar::platform
