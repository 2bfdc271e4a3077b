#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/workspace/vault.h"

namespace vellumar::app::testing {
namespace {

class RemoteCommandsTest : public SetupCommandTest {};

TEST_F(RemoteCommandsTest, TokenIsTrimmedCheckedStoredAndDeleted) {
  auto listed = call("remote_list");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0]["id"], "pixellab");
  EXPECT_EQ((*listed)[0]["hasToken"], false);
  std::vector<std::string> keys;
  for (auto it = (*listed)[0].begin(); it != (*listed)[0].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "keyUrl", "hasToken"}));

  ASSERT_TRUE(call("remote_set_token", Json{{"id", "pixellab"}, {"token", "  pk-123_~! \n"}}));
  EXPECT_EQ(workspace::vault_get("remote/pixellab"), "pk-123_~!");
  EXPECT_EQ((*call("remote_list"))[0]["hasToken"], true);

  for (const char* bad : {"pk 123", "토큰", "pk\t1"}) {
    auto reply = call("remote_set_token", Json{{"id", "pixellab"}, {"token", bad}});
    ASSERT_FALSE(reply) << bad;
    EXPECT_EQ(reply.error(), "토큰에는 영문·숫자·기호만 들어갑니다(띄어쓰기·한글 없이)");
  }
  EXPECT_EQ(workspace::vault_get("remote/pixellab"), "pk-123_~!");
  ASSERT_TRUE(call("remote_set_token", Json{{"id", "pixellab"}, {"token", "   "}}));
  EXPECT_FALSE(workspace::vault_has("remote/pixellab"));
}

TEST_F(RemoteCommandsTest, OnlyRemoteModulesAreAccepted) {
  for (const char* id : {"playwright", "filesystem", "Pixellab", ""}) {
    auto token = call("remote_set_token", Json{{"id", id}, {"token", "x"}});
    ASSERT_FALSE(token) << id;
    EXPECT_EQ(token.error(), "모르는 원격 도구");
    auto connect = call("remote_connect", Json{{"id", id}});
    ASSERT_FALSE(connect);
    EXPECT_EQ(connect.error(), "모르는 원격 도구");
  }
}

TEST_F(RemoteCommandsTest, ConnectGivesOneLinePerPresentTarget) {
  write(home() / ".claude.json", "{}");
  write(home() / ".codex" / "config.toml", "");
  auto reply = call("remote_connect", Json{{"id", "pixellab"}});
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ(reply->size(), 2u) << reply->dump();
  EXPECT_TRUE((*reply)[0].get<std::string>().starts_with("Claude Code · ")) << reply->dump();
  EXPECT_TRUE((*reply)[1].get<std::string>().starts_with("Codex · ")) << reply->dump();
}

TEST_F(RemoteCommandsTest, LawKeySetAndDeleted) {
  EXPECT_EQ(*call("law_key_status"), false);
  ASSERT_TRUE(call("law_key_set", Json{{"value", " oc-key "}}));
  EXPECT_EQ(workspace::vault_get("law-oc"), "oc-key");
  EXPECT_EQ(*call("law_key_status"), true);
  ASSERT_TRUE(call("law_key_set", Json{{"value", ""}}));
  EXPECT_EQ(*call("law_key_status"), false);
  EXPECT_FALSE(call("law_key_set", Json{{"value", nullptr}}));
}

}  // namespace
}  // namespace vellumar::app::testing
