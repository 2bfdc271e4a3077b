#include <gtest/gtest.h>

#include "app/setup/test_context.h"

namespace vellumar::app::testing {
namespace {

class PrivacyCommandsTest : public SetupCommandTest {
 protected:
  std::filesystem::path claude_settings() const { return home() / ".claude" / "settings.json"; }
  std::filesystem::path codex_config() const { return home() / ".codex" / "config.toml"; }
};

TEST_F(PrivacyCommandsTest, PlanOfAPcWithoutAgents) {
  auto reply = call("privacy_plan");
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ((*reply)["files"].size(), 2u);
  ASSERT_EQ((*reply)["accounts"].size(), 3u);
  const Json& claude = (*reply)["files"][0];
  EXPECT_EQ(claude["ai"], "Claude Code");
  EXPECT_EQ(claude["file"], claude_settings().string());
  EXPECT_EQ(claude["what"][0], "env.DISABLE_TELEMETRY = \"1\"");
  EXPECT_EQ(claude["present"], false);
  EXPECT_EQ(claude["done"], false);
  EXPECT_EQ((*reply)["files"][1]["what"],
            Json::array({"[analytics] enabled = false", "[feedback] enabled = false"}));
  EXPECT_EQ((*reply)["accounts"][2]["ai"], "Antigravity");
}

TEST_F(PrivacyCommandsTest, ApplyCountsTheFilesWritten) {
  write(home() / ".claude.json", "{}");
  write(claude_settings(), "{\n  \"env\": {\"DISABLE_TELEMETRY\": 1}\n}\n");
  write(codex_config(), "[analytics]\nenabled = true\n");
  auto plan = call("privacy_plan");
  EXPECT_EQ((*plan)["files"][0]["done"], false) << "a number 1 is not the text \"1\"";
  auto applied = call("privacy_apply");
  ASSERT_TRUE(applied) << applied.error();
  EXPECT_EQ(*applied, 2);
  plan = call("privacy_plan");
  EXPECT_EQ((*plan)["files"][0]["done"], true);
  EXPECT_EQ((*plan)["files"][1]["done"], true);
  EXPECT_EQ(*call("privacy_apply"), 0) << "everything already in place";
}

TEST_F(PrivacyCommandsTest, CodexSettingsInPlaceOnlyUnderTheirOwnHeaders) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"[analytics]\n  enabled   =    false # off\n[feedback]\nenabled=false\n", true},
      {"[analytics]\n[feedback]\nenabled = false\nenabled = false\n", false},
      {"[analytics]\nenabled = true\n[feedback]\nenabled = false\n[analytics]\nenabled = false\n", false},
      {"[feedback]\nenabled = false\n", false},
  };
  for (const auto& [text, done] : cases) {
    write(codex_config(), text);
    EXPECT_EQ((*call("privacy_plan"))["files"][1]["done"], done) << text;
  }
}

}  // namespace
}  // namespace vellumar::app::testing
