#include "core/install/update_feed.h"

#include <gtest/gtest.h>

#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
using vellumar::testing::LoopbackServer;

class FeedCheck : public vellumar::testing::TempHomeTest {
 protected:
  LoopbackServer feed;
  std::string body;

  void SetUp() override {
    TempHomeTest::SetUp();
    feed.server().Get("/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/json");
    });
    feed.server().Get("/moved.json", [this](const httplib::Request&, httplib::Response& res) {
      res.set_redirect(feed.url("/latest.json"));
    });
    feed.server().Get("/away.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("http://localhost:1/latest.json");
    });
    feed.start();
    set_env("VELLUMAR_UPDATE_TEST", "1");
    set_env("VELLUMAR_UPDATE_FEED", feed.url("/latest.json"));
  }
};

TEST_F(FeedCheck, NewerByVersion) {
  struct Case {
    const char* version;
    bool newer;
  } cases[] = {{"2.1.5", false}, {"2.1.10", true}, {"2.2", true}, {"3", false},
               {"2.1.4", false}, {"v2.1.6", true}, {"2.1.6!", false}};
  for (const auto& c : cases) {
    body = std::string(R"({"version":")") + c.version + R"(","url":"https://x/a.exe"})";
    auto st = feed_check();
    ASSERT_TRUE(st) << st.error();
    EXPECT_EQ(st->current, "2.1.5");
    EXPECT_EQ(st->feed, feed.url("/latest.json"));
    ASSERT_TRUE(st->latest);
    EXPECT_EQ(st->latest->version, c.version);
    EXPECT_EQ(st->newer, c.newer) << c.version;
  }
}

TEST_F(FeedCheck, EmptyAddressBrokenFeedAndRedirects) {
  set_env("VELLUMAR_UPDATE_FEED", "");
  auto empty = feed_check();
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->feed, "");
  EXPECT_FALSE(empty->latest);
  EXPECT_FALSE(empty->newer);
  EXPECT_TRUE(feed.requests().empty());

  set_env("VELLUMAR_UPDATE_FEED", feed.url("/latest.json"));
  body = R"({"version":"2.2.0"})";
  auto no_url = feed_check();
  ASSERT_FALSE(no_url);
  EXPECT_EQ(no_url.error(), "latest.json 을 읽지 못했습니다: \"url\" 가 없습니다");

  body = R"({"version":"2.2.0","url":"https://x/a.exe"})";
  set_env("VELLUMAR_UPDATE_FEED", feed.url("/moved.json"));
  auto moved = feed_check();
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_TRUE(moved->newer);

  // The hop to another host is refused before it is requested.
  set_env("VELLUMAR_UPDATE_FEED", feed.url("/away.json"));
  auto away = feed_check();
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error(), "업데이트 주소에 닿지 못했습니다: https 주소만 받습니다");

  set_env("VELLUMAR_UPDATE_FEED", feed.url("/none.json"));
  auto none = feed_check();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "업데이트 주소에 닿지 못했습니다: 서버가 HTTP 404 로 답했습니다");

  set_env("VELLUMAR_UPDATE_TEST", "true");
  set_env("VELLUMAR_UPDATE_FEED", feed.url("/latest.json"));
  auto plain = feed_check();
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "https 주소만 받습니다");
}

}  // namespace
}  // namespace vellumar::install
