#include <gtest/gtest.h>

#include "app/setup/test_context.h"

namespace vellumar::app::testing {
namespace {

class CheckCommandsTest : public SetupCommandTest {};

TEST_F(CheckCommandsTest, PcWithoutAgents) {
  auto reply = call("check");
  ASSERT_TRUE(reply) << reply.error();
  std::vector<std::string> keys;
  for (auto it = reply->begin(); it != reply->end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"tools", "node", "targets"}));
  ASSERT_EQ((*reply)["tools"].size(), 6u);
  EXPECT_EQ((*reply)["tools"][0].dump(),
            Json({{"tool", "hwpx"}, {"label", "한글 문서"},
                  {"dir", (local() / "Programs" / "hwpx-mcp").string()}, {"installed", false},
                  {"version", nullptr}}).dump());
  EXPECT_EQ((*reply)["node"], false);
  const std::vector<std::string> words = {"claude-code", "claude-desktop", "antigravity", "codex"};
  ASSERT_EQ((*reply)["targets"].size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const Json& target = (*reply)["targets"][i];
    EXPECT_EQ(target["target"], words[i]);
    EXPECT_EQ(target["app_present"], false);
    EXPECT_EQ(target["exists"], false);
    ASSERT_EQ(target["rows"].size(), 6u);
    for (const Json& row : target["rows"]) EXPECT_EQ(row["state"], "missing");
    EXPECT_TRUE(target["others"].empty());
    EXPECT_TRUE(target["quillforge"].empty());
  }
  EXPECT_EQ((*reply)["targets"][2]["rows"][0]["name"], "hwpx-mcp");
}

TEST_F(CheckCommandsTest, AntigravityEntriesAndOthers) {
  write(home() / ".gemini" / "config" / "mcp_config.json",
        R"({"mcpServers": {"hwpx-mcp": {"command": "/elsewhere/node", "args": []},
                           "hwpx": {"command": "x"}}})");
  auto reply = call("check");
  ASSERT_TRUE(reply);
  const Json& target = (*reply)["targets"][2];
  ASSERT_TRUE(target["exists"].get<bool>()) << target["path"];
  EXPECT_EQ(target["rows"][0]["state"], "elsewhere");
  EXPECT_EQ(target["rows"][0]["owner"], "다른 자리");
  EXPECT_EQ(target["others"], Json::array({"hwpx"}));
}

TEST_F(CheckCommandsTest, DisconnectPassesTheToolsSwitchAndRefusesOtherValues) {
  install_tool("hwpx-mcp", "hwpx-mcp.mjs");
  for (bool tools : {false, true}) {
    auto reply = call("disconnect", Json{{"tools", tools}});
    ASSERT_TRUE(reply) << reply.error();
    ASSERT_TRUE(reply->is_array());
    for (const Json& row : *reply) EXPECT_EQ(row["stage"], "disconnect");
    EXPECT_EQ(std::filesystem::exists(local() / "Programs" / "hwpx-mcp"), !tools) << reply->dump(1);
  }
  for (const Json& args : {Json::object(), Json{{"tools", "true"}}, Json{{"tools", 1}}}) {
    auto reply = call("disconnect", args);
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("명령 ")) << reply.error();
  }
}

}  // namespace
}  // namespace vellumar::app::testing
