// Every body of the update path is capped while it arrives: a loopback server that would send a
// gigabyte meets a process whose address space holds far less, and each fetch ends with its own
// Korean text after a few megabytes.
#include <atomic>
#include <functional>

#include <gtest/gtest.h>

#include "core/install/npm_install.h"
#include "core/install/tools_feed.h"
#include "core/install/update_feed.h"
#include "testsupport/loopback_server.h"
#include "testsupport/memory_bound.h"
#include "testsupport/redirect_servers.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {

constexpr std::size_t kFlood = std::size_t{1} << 30;  // more than the bound below lets in

class FeedBounds : public testing::TempHomeTest {
 protected:
  testing::LoopbackServer server;
  std::atomic<std::size_t> sent{0};

  void SetUp() override {
    TempHomeTest::SetUp();
    server.server().Get(R"(/.*)", [this](const httplib::Request&, httplib::Response& res) {
      testing::reply_with_spaces(res, kFlood, sent);
    });
    server.start();
    set_env("VELLUMAR_UPDATE_TEST", "1");
    set_env("VELLUMAR_UPDATE_FEED", server.url("/feed/latest.json"));
    set_env("VELLUMAR_TOOLS_FEED", server.url("/feed/tools.json"));
  }
};

TEST_F(FeedBounds, EachFeedStopsAtItsCapWithItsOwnText) {
  SwapFs swap_fs;
  const registry::PinEntry pin{"hwpx", {"@v/hwpx", "1.3.0", "sha512-x"}, "업데이트 주소"};
  struct Case {
    const char* what;
    std::function<std::optional<std::string>()> fetch;  // the error, none on success
    std::size_t cap;
    std::string error;
  } cases[] = {
      {"latest.json", [] { return testing::error_of(feed_check()); }, kMaxLatestBytes,
       "업데이트 주소에 닿지 못했습니다: 답이 너무 큽니다(4 MiB까지 받습니다)"},
      {"tools.json", [] { return testing::error_of(tools_feed_fetch()); }, kMaxToolsFeedBytes,
       "도구 목록(tools.json)에 닿지 못했습니다: 답이 너무 큽니다(4 MiB까지 받습니다)"},
      {"npm metadata",
       [&] { return testing::error_of(npm_install(local(), pin, server.url(), true, swap_fs)); },
       kMaxNpmMetaBytes, "npm 에 닿지 못했습니다: 답이 너무 큽니다(8 MiB까지 받습니다)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sent = 0;
    std::optional<std::string> error;
    {
      testing::MemoryBound bound(512u << 20);
      error = c.fetch();
    }
    EXPECT_EQ(error, c.error);
    // What the socket buffers took on top of the cap, not the flood.
    EXPECT_LT(sent.load(), c.cap + (64u << 20));
  }
}

}  // namespace
}  // namespace vellumar::install
