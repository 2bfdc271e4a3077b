#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "testsupport/loopback_server.h"

namespace vellumar::app::testing {
namespace {

using vellumar::testing::LoopbackServer;

class ToolUpdatesTest : public SetupCommandTest {
 protected:
  LoopbackServer feed;
  void SetUp() override {
    SetupCommandTest::SetUp();
    feed.start();  // no handlers: every request is answered 404
    set_env("VELLUMAR_UPDATE_TEST", "1");
    set_env("VELLUMAR_TOOLS_FEED", feed.url("/tools.json"));
  }
};

TEST_F(ToolUpdatesTest, UnknownIdsAreRefused) {
  for (const char* id : {"ALL", "docs", "", "law"}) {
    auto reply = call("mcp_update", Json{{"id", id}});
    ASSERT_FALSE(reply) << id;
    EXPECT_EQ(reply.error(), "모르는 도구");
  }
  EXPECT_FALSE(call("mcp_update", Json::object()));
}

TEST_F(ToolUpdatesTest, TableStillListsEveryToolWhenTheFeedFails) {
  auto reply = call("mcp_updates");
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_FALSE((*reply)["rows"].empty());
  const Json& row = (*reply)["rows"][0];
  std::vector<std::string> keys;
  for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "package", "installed", "allowed",
                                            "from", "status", "can_update"}));
  EXPECT_EQ(row["id"], "hwpx");
  ASSERT_TRUE((*reply)["remote_error"].is_string());
  EXPECT_TRUE((*reply)["remote_error"].get<std::string>().starts_with("도구 목록(tools.json)에 닿지 못했습니다: "))
      << (*reply)["remote_error"];
}

TEST_F(ToolUpdatesTest, AllWithoutPinsOrPayloadGivesThreeFailedRows) {
  auto reply = call("mcp_update", Json{{"id", "all"}});
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ(reply->size(), 3u);
  const char* ids[] = {"hwpx", "claude-hands", "kakao-pc"};
  for (std::size_t i = 0; i < 3; ++i) {
    const Json& row = (*reply)[i];
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "source", "result", "error", "note"}));
    EXPECT_EQ(row["id"], ids[i]);
    EXPECT_EQ(row["source"], "없음");
    EXPECT_EQ(row["result"], "failed");
    EXPECT_EQ(row["error"], "받을 판 목록에 없습니다");
    EXPECT_EQ(row["note"], "받을 판 목록에 없습니다");
  }
  EXPECT_EQ((*reply)[0]["label"], "한글 문서");
  auto one = call("mcp_update", Json{{"id", "kakao-pc"}});
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0]["id"], "kakao-pc");
}

}  // namespace
}  // namespace vellumar::app::testing
