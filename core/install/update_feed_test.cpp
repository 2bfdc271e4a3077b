#include "core/install/update_feed.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
using vellumar::testing::ScopedEnv;

TEST(FeedUrlParts, SchemeAndHostLowerCased) {
  struct Case {
    const char* url;
    const char* scheme;
    const char* host;
  } cases[] = {
      {"https://Example.COM/a/b", "https", "example.com"},
      {"HTTPS://HOST:8443?x=1", "https", "host:8443"},
      {"https://user:pw@evil.net@good.example/x", "https", "good.example"},
      {"http://127.0.0.1:5000#frag", "http", "127.0.0.1:5000"},
      {"https://ÄBC.example/x", "https", "äbc.example"},
      {"https://ΩΣ.𐐀.example", "https", "ωσ.𐐨.example"},  // beyond the 16-bit plane too
      {"https://", "https", ""},
  };
  for (const auto& c : cases) {
    auto p = feed_url_parts(c.url);
    ASSERT_TRUE(p) << c.url;
    EXPECT_EQ(p->scheme, c.scheme) << c.url;
    EXPECT_EQ(p->host, c.host) << c.url;
  }
  EXPECT_FALSE(feed_url_parts("example.com/latest.json"));
}

TEST(FeedUrlCheck, SchemeHostAndTestMode) {
  const std::string feed(kBuiltinFeedUrl);
  struct Case {
    const char* test_mode;  // nullptr: unset
    const char* url;
    const char* feed;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {nullptr, "https://vellumarupdates1.web.blobstore.vellumar-cdn.net/a.exe", feed.c_str(), nullptr},
      {nullptr, "HTTPS://VellumarUpdates1.WEB.blobstore.vellumar-cdn.net/a.exe", feed.c_str(), nullptr},
      {nullptr, "https://other-account.web.blobstore.vellumar-cdn.net/a.exe", feed.c_str(), nullptr},
      {nullptr, "https://evilweb.blobstore.vellumar-cdn.net/a", feed.c_str(),
       "모르는 곳(evilweb.blobstore.vellumar-cdn.net)에서는 받지 않습니다"},
      {nullptr, "https://evil.example/a.exe", feed.c_str(), "모르는 곳(evil.example)에서는 받지 않습니다"},
      {nullptr, "https://x@EVIL.example/a", feed.c_str(), "모르는 곳(evil.example)에서는 받지 않습니다"},
      {nullptr, "http://vellumarupdates1.web.blobstore.vellumar-cdn.net/a", feed.c_str(), "https 주소만 받습니다"},
      {nullptr, "ftp://host/a", "ftp://host/b", "https 주소만 받습니다"},
      {nullptr, "no scheme", feed.c_str(), "주소를 읽지 못했습니다"},
      {nullptr, "https://a/b", "no scheme", "업데이트 주소를 읽지 못했습니다"},
      {nullptr, "http://127.0.0.1:5000/latest.json", "http://127.0.0.1:5000/latest.json", "https 주소만 받습니다"},
      {"1", "http://127.0.0.1:5000/latest.json", "http://127.0.0.1:5000/latest.json", nullptr},
      {"1", "http://127.0.0.1/latest.json", "http://127.0.0.1/latest.json", nullptr},
      {"1", "http://127.0.0.1:5000/a", "http://127.0.0.1:6000/latest.json", "모르는 곳(127.0.0.1:5000)에서는 받지 않습니다"},
      {"1", "http://127.0.0.1.example.net/a", "http://127.0.0.1.example.net/a", "https 주소만 받습니다"},
      {"1", "http://127.0.0.10/a", "http://127.0.0.10/a", "https 주소만 받습니다"},
      {"1", "http://127.0.0.1:/a", "http://127.0.0.1:/a", "https 주소만 받습니다"},
      {"1", "http://localhost:5000/a", "http://localhost:5000/a", "https 주소만 받습니다"},
      {"true", "http://127.0.0.1:5000/a", "http://127.0.0.1:5000/a", "https 주소만 받습니다"},
      {"yes", "http://127.0.0.1:5000/a", "http://127.0.0.1:5000/a", "https 주소만 받습니다"},
      {"1 ", "http://127.0.0.1:5000/a", "http://127.0.0.1:5000/a", "https 주소만 받습니다"},
  };
  for (const auto& c : cases) {
    ScopedEnv mode("VELLUMAR_UPDATE_TEST",
                   c.test_mode ? std::optional<std::string>(c.test_mode) : std::nullopt);
    auto r = feed_url_check(c.url, c.feed);
    if (!c.error) {
      EXPECT_TRUE(r) << c.url << ": " << r.error();
    } else {
      ASSERT_FALSE(r) << c.url;
      EXPECT_EQ(r.error(), c.error) << c.url;
    }
  }
}

TEST(UpdateFeedUrl, EnvironmentThenBuiltIn) {
  EXPECT_EQ(kBuiltinFeedUrl.size(), 76u);
  EXPECT_TRUE(kBuiltinFeedUrl.ends_with("/vellumar/latest.json"));
  EXPECT_EQ(kPublicBlobSuffix.size(), 31u);
  {
    ScopedEnv unset("VELLUMAR_UPDATE_FEED", std::nullopt);
    EXPECT_EQ(update_feed_url(), kBuiltinFeedUrl);
  }
  {
    ScopedEnv empty("VELLUMAR_UPDATE_FEED", "");
    EXPECT_EQ(update_feed_url(), "");
  }
  {
    ScopedEnv own("VELLUMAR_UPDATE_FEED", "https://feed.example/x/latest.json");
    EXPECT_EQ(update_feed_url(), "https://feed.example/x/latest.json");
  }
#ifndef _WIN32  // a Windows environment holds UTF-16, never bytes that are not UTF-8
  {
    ScopedEnv bad("VELLUMAR_UPDATE_FEED", "https://\xff/latest.json");
    EXPECT_EQ(update_feed_url(), kBuiltinFeedUrl);
  }
#endif
}

TEST(LatestRead, RequiredOptionalAndWrongTypes) {
  auto full = latest_read(
      R"({"version":"2.2.0","url":"https://h/a.exe","sha256":"ab","size":123,"notes":["a","b"],"x":1})");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full->version, "2.2.0");
  EXPECT_EQ(full->url, "https://h/a.exe");
  EXPECT_EQ(full->sha256, "ab");
  EXPECT_EQ(full->size, 123u);
  EXPECT_EQ(full->notes, (std::vector<std::string>{"a", "b"}));

  auto bare = latest_read(R"({"version":"2.2.0","url":"https://h/a.exe"})");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->sha256, "");
  EXPECT_EQ(bare->size, 0u);
  EXPECT_TRUE(bare->notes.empty());

  struct Case {
    const char* body;
    const char* error;
  } cases[] = {
      {R"({"version":"2.2.0"})", "\"url\" 가 없습니다"},
      {R"({"url":"https://h"})", "\"version\" 가 없습니다"},
      {R"({"version":"2","url":"u","url":"v"})", "\"url\" 키가 두 번 있습니다"},
      {R"({"version":"2","url":"u","size":-1})", "\"size\" 는 0 이상의 정수여야 합니다"},
      {R"({"version":"2","url":"u","size":1.5})", "\"size\" 는 0 이상의 정수여야 합니다"},
      {R"({"version":"2","url":"u","notes":[1]})", "\"notes\" 는 글자 목록이어야 합니다"},
      {R"({"version":2,"url":"u"})", "\"version\" 는 글자여야 합니다"},
  };
  for (const auto& c : cases) {
    auto r = latest_read(c.body);
    ASSERT_FALSE(r) << c.body;
    EXPECT_EQ(r.error(), c.error) << c.body;
  }
}

}  // namespace
}  // namespace vellumar::install
