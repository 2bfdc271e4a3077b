/*
 * Checks the tools feed from its address to the final status rows. Address, fetch and status tests
 * share a fixture with a temporary home and set the environment variables that steer the feed; the
 * filter, parse, walk and merge tests work on values in memory. The fetch test runs a loopback
 * server and counts its requests, which shows which addresses are refused before anything is sent.
 */
#include "core/install/tools_feed.h"

#include <gtest/gtest.h>

#include "testsupport/loopback_server.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
using vellumar::testing::LoopbackServer;

// Only "hwpx" survives the filter. Each other tool breaks one rule: "docs" is not an updatable
// tool, "Kakao" has a capital letter, and "claude-hands" carries a sha256 digest. The extra
// "other" member must not make the parse fail.
const char* kFeed = R"({"tools":{
  "hwpx":{"package":"@vellumar/hwpx-mcp","version":"1.3.0","integrity":"sha512-abc"},
  "docs":{"package":"docs","version":"1.0.0","integrity":"sha512-abc"},
  "kakao-pc":{"package":"Kakao","version":"1.0.0","integrity":"sha512-abc"},
  "claude-hands":{"package":"claude-hands","version":"1.0.0","integrity":"sha256-abc"}},
  "other":1})";

class ToolsFeed : public vellumar::testing::TempHomeTest {};

TEST_F(ToolsFeed, AddressFromTheUpdateFeed) {
  set_env("VELLUMAR_TOOLS_FEED", std::nullopt);
  set_env("VELLUMAR_UPDATE_FEED", "https://h.example/a/latest.json");
  EXPECT_EQ(tools_feed_url(), "https://h.example/a/tools.json");
  // Without a slash there is no folder to put "tools.json" in, so the address is empty and the
  // fetch fails before it makes a client.
  set_env("VELLUMAR_UPDATE_FEED", "no-slash");
  EXPECT_EQ(tools_feed_url(), "");
  auto empty = tools_feed_fetch();
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error(), "업데이트 주소가 없습니다");
  // The update feed is still "no-slash" here, so this also shows that the tool feed's own variable
  // is read first.
  set_env("VELLUMAR_TOOLS_FEED", "https://t.example/own.json");
  EXPECT_EQ(tools_feed_url(), "https://t.example/own.json");
}

// Each refused row breaks a single rule, so a failure points at one check. The second row fixes
// the lenient side: "v2.0" parses as a version, and "_" and "." may stand in a package name.
// "sha512" is six characters, one short of the required prefix.
TEST(FeedPinOk, OnlyWellFormedPinsOfUpdatableTools) {
  struct Case {
    const char* tool;
    Pin pin;
    bool ok;
  } cases[] = {
      {"hwpx", {"@vellumar/hwpx-mcp", "1.3.0", "sha512-abc"}, true},
      {"kakao-pc", {"kakao_pc.mcp", "v2.0", "sha512-"}, true},
      {"docs", {"docs", "1.0.0", "sha512-abc"}, false},
      {"hwpx", {"hwpx", "1.0.0", "sha256-abc"}, false},
      {"hwpx", {"hwpx", "1.0.0", "sha512"}, false},
      {"hwpx", {"Hwpx", "1.0.0", "sha512-abc"}, false},
      {"hwpx", {"hwpx한", "1.0.0", "sha512-abc"}, false},
      {"hwpx", {"", "1.0.0", "sha512-abc"}, false},
      {"hwpx", {"hwpx", "latest", "sha512-abc"}, false},
      {"hwpx", {"hwp x", "1.0.0", "sha512-abc"}, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(feed_pin_ok(c.tool, c.pin), c.ok) << c.tool << " " << c.pin.package << " " << c.pin.version;
}

TEST(ToolsFeedParse, KeepsAcceptedPinsInKeyOrder) {
  auto pins = tools_feed_parse(kFeed);
  ASSERT_TRUE(pins) << pins.error();
  ASSERT_EQ(pins->size(), 1u);
  EXPECT_EQ((*pins)[0].tool, "hwpx");
  EXPECT_EQ((*pins)[0].pin.package, "@vellumar/hwpx-mcp");
  EXPECT_EQ((*pins)[0].source, "업데이트 주소");

  // In turn: no "tools" member, "tools" as an array, text that is not JSON, and a pin without
  // version and integrity. All of them must fail with the same opening text, not yield an empty
  // list.
  for (const char* bad : {"{}", R"({"tools":[]})", "nope", R"({"tools":{"hwpx":{"package":"p"}}})"}) {
    auto r = tools_feed_parse(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_TRUE(r.error().starts_with("tools.json 을 읽지 못했습니다: ")) << r.error();
  }
}

TEST(FeedPinWalk, NextAndDrain) {
  FeedPinWalk walk{{{"docs", {"d", "1.0.0", "sha512-a"}},
                    {"hwpx", {"h", "1.0.0", "sha512-a"}},
                    {"kakao-pc", {"k", "1.0.0", "sha512-a"}}}};
  // One call passes over "docs" and returns "hwpx", leaving the index at 2. "kakao-pc" would be
  // accepted next, so the empty result after the drain comes from the drain and not from the
  // filter.
  auto first = next_feed_pin(walk);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->tool, "hwpx");
  drain_feed_pins(walk);
  EXPECT_FALSE(next_feed_pin(walk));
}

// Versions compare by number and not as text: 1.10.0 beats 1.3.0 although "1" sorts before "3".
// The last case offers the tools out of order to show that the result is sorted by name.
TEST(PinsMerge, HigherParsableVersionWins) {
  auto pin = [](const char* tool, const char* version, const char* source) {
    return PinEntry{tool, {std::string("pkg-") + tool, version, "sha512-x"}, source};
  };
  struct Case {
    const char* what;
    std::vector<PinEntry> feed, payload;
    std::vector<std::pair<std::string, std::string>> kept;  // tool, source
  } cases[] = {
      {"feed newer", {pin("hwpx", "1.3.0", "업데이트 주소")}, {pin("hwpx", "1.2.9", "설치본")},
       {{"hwpx", "업데이트 주소"}}},
      {"payload newer", {pin("hwpx", "1.3.0", "업데이트 주소")}, {pin("hwpx", "1.10.0", "설치본")},
       {{"hwpx", "설치본"}}},
      {"payload unparsable", {pin("hwpx", "0.0.1", "업데이트 주소")}, {pin("hwpx", "latest", "설치본")},
       {{"hwpx", "업데이트 주소"}}},
      {"equal: the first stays", {pin("hwpx", "1.0.0", "업데이트 주소")}, {pin("hwpx", "1.0.0", "설치본")},
       {{"hwpx", "업데이트 주소"}}},
      {"name order",
       {pin("kakao-pc", "1.0.0", "업데이트 주소")},
       {pin("hwpx", "1.0.0", "설치본"), pin("claude-hands", "1.0.0", "설치본")},
       {{"claude-hands", "설치본"}, {"hwpx", "설치본"}, {"kakao-pc", "업데이트 주소"}}},
  };
  for (const auto& c : cases) {
    auto merged = pins_merge(c.feed, c.payload);
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto& p : merged) got.emplace_back(p.tool, p.source);
    EXPECT_EQ(got, c.kept) << c.what;
  }
}

TEST_F(ToolsFeed, FetchFromTheLoopbackFeed) {
  LoopbackServer feed;
  feed.server().Get("/tools.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(kFeed, "application/json");
  });
  feed.server().Get("/gone.json", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  feed.server().Get("/away.json", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("https://elsewhere.example/tools.json");
  });
  feed.start();
  // With this variable set, the plain http address of the loopback server is accepted; the end of
  // the test unsets it and expects a refusal.
  set_env("VELLUMAR_UPDATE_TEST", "1");
  set_env("VELLUMAR_TOOLS_FEED", feed.url("/tools.json"));
  auto pins = tools_feed_fetch();
  ASSERT_TRUE(pins) << pins.error();
  ASSERT_EQ(pins->size(), 1u);

  set_env("VELLUMAR_TOOLS_FEED", feed.url("/gone.json"));
  auto gone = tools_feed_fetch();
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error(), "도구 목록(tools.json)에 닿지 못했습니다: 서버가 HTTP 404 로 답했습니다");

  // The server answers with a redirect to another host. The error names that host, so the check
  // ran on the second hop and not just on the configured address.
  set_env("VELLUMAR_TOOLS_FEED", feed.url("/away.json"));
  auto away = tools_feed_fetch();
  ASSERT_FALSE(away);
  EXPECT_EQ(away.error(), "도구 목록(tools.json)에 닿지 못했습니다: 모르는 곳(elsewhere.example)에서는 받지 않습니다");

  set_env("VELLUMAR_UPDATE_TEST", std::nullopt);
  set_env("VELLUMAR_TOOLS_FEED", feed.url("/tools.json"));
  auto plain = tools_feed_fetch();
  ASSERT_FALSE(plain);
  EXPECT_EQ(plain.error(), "https 주소만 받습니다");
  // The three requests are tools, gone and away. The last fetch adds none, because its address is
  // refused before the client sends anything.
  EXPECT_EQ(feed.requests().size(), 3u);
}

TEST_F(ToolsFeed, StatusListFallsBackToThePayloadPins) {
  set_env("VELLUMAR_UPDATE_TEST", std::nullopt);
  set_env("VELLUMAR_TOOLS_FEED", "http://127.0.0.1:1/tools.json");  // refused: no request made
  // The manifest pins "kakao-pc" alone. With the feed refused, its row must take source and
  // allowed version from here, while the first row, which has no pin from either list, has no
  // source at all.
  Manifest m{root(), "b", {}, {{"kakao-pc", {"@v/kakao", "1.2.0", "sha512-k"}}}};
  auto rows = tools_status_list(&m, local());
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].id, "kakao-pc");
  EXPECT_EQ(rows[2].from, "설치본");
  EXPECT_EQ(rows[2].allowed, "1.2.0");
  EXPECT_EQ(rows[2].status, "미설치");
  EXPECT_TRUE(rows[2].can_update);
  EXPECT_EQ(rows[0].from, std::nullopt);
}

}  // namespace
}  // namespace vellumar::install
