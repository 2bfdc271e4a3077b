#include "platform/sized_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace vellumar::platform {
namespace {

TEST(SizedThread, TellsWhenItsBodyHasReturnedAndIsJoinedOnDestruction) {
  std::atomic<bool> go{false};
  std::atomic<int> ran{0};
  {
    auto t = SizedThread::start(2 * 1024 * 1024, [&] {
      while (!go) std::this_thread::yield();
      ++ran;
    });
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->finished());
    go = true;
    for (int i = 0; i < 2000 && !t->finished(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(t->finished());
  }
  EXPECT_EQ(ran, 1);
  // A body that throws ends its thread, not the process; the destructor waits for it.
  {
    auto t = SizedThread::start(64 * 1024, [&] {
      ++ran;
      throw std::runtime_error("x");
    });
    ASSERT_TRUE(t);
  }
  EXPECT_EQ(ran, 2);
}

}  // namespace
}  // namespace vellumar::platform
