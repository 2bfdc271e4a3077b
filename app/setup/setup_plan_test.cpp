#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/registry/launch.h"
#include "testsupport/system_texts.h"

namespace vellumar::app::testing {
namespace {

class SetupPlanTest : public SetupCommandTest {
 protected:
  void install_shipped_tools() {
    install_tool("hwpx-mcp", "hwpx-mcp.mjs");
    install_tool("claude-hands", "python/python.exe");
    install_tool("kakao-pc", "python/python.exe");
    install_tool("docs-mcp", "docs-mcp.mjs");
  }
  // One payload item: the private Node runtime, copied as a folder.
  void node_payload() {
    const auto folder = make_payload(R"({"built": "2026-12-01", "items": {"vellumar-node":
        {"version": "20.11.0", "kind": "folder", "path": "items/vellumar-node",
         "check": "node.exe", "sha256": ""}}})");
    write(folder / "items" / "vellumar-node" / "node.exe", "node");
  }
};

TEST_F(SetupPlanTest, WithoutPayloadOrToolsEverythingIsNeeded) {
  auto reply = call("setup_plan");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"needed":true,"payload":false,"plan":null})");
}

TEST_F(SetupPlanTest, NeededFollowsShippedToolsAndTheNodeRuntime) {
  install_shipped_tools();
  EXPECT_TRUE((*call("setup_plan"))["needed"].get<bool>()) << "no private Node runtime";
  install_tool("vellumar-node", registry::node_program(local()).filename().string());
  // law and work-chrome are not shipped with the payload and do not count.
  EXPECT_FALSE((*call("setup_plan"))["needed"].get<bool>());
  std::filesystem::remove(local() / "Programs" / "docs-mcp" / "docs-mcp.mjs");
  EXPECT_TRUE((*call("setup_plan"))["needed"].get<bool>());
}

TEST_F(SetupPlanTest, PlanRowsAgentsEditionRootAndSchool) {
  node_payload();
  write(home() / ".codex" / "config.toml", "");
  auto reply = call("setup_plan");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE((*reply)["payload"].get<bool>());
  const Json& plan = (*reply)["plan"];
  std::vector<std::string> keys;
  for (auto it = plan.begin(); it != plan.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"tools", "ais", "edition", "root", "school"}));
  ASSERT_EQ(plan["tools"].size(), 1u);
  const Json& row = plan["tools"][0];
  EXPECT_EQ(row["id"], "vellumar-node");
  EXPECT_EQ(row["folder"], (local() / "Programs" / "vellumar-node").string());
  EXPECT_EQ(row["ours"], "20.11.0");
  EXPECT_TRUE(row["installed"].is_null());
  EXPECT_EQ(row["decision"], "미설치");
  EXPECT_EQ(row["writes"], true);
  EXPECT_EQ(plan["ais"].dump(),
            R"([["claude-code","Claude Code",false],["claude-desktop","Claude 데스크톱",false],)"
            R"(["antigravity","Antigravity",false],["codex","Codex",true]])");
  EXPECT_EQ(plan["edition"], "gpt");
  EXPECT_TRUE(plan["school"].is_null());
  EXPECT_FALSE(plan["root"].get<std::string>().empty());
}

TEST_F(SetupPlanTest, EditionFollowsTheAgentsPresent) {
  node_payload();
  EXPECT_EQ((*call("setup_plan"))["plan"]["edition"], "claude") << "no agent";
  std::filesystem::create_directories(home() / ".gemini");
  EXPECT_EQ((*call("setup_plan"))["plan"]["edition"], "gemini");
  write(home() / ".claude.json", "{}");
  EXPECT_EQ((*call("setup_plan"))["plan"]["edition"], "claude");
}

TEST_F(SetupPlanTest, BrokenListRejectsBothCommands) {
  make_payload("{not json");
  auto plan = call("setup_plan");
  ASSERT_FALSE(plan);
  EXPECT_TRUE(plan.error().starts_with("꾸러미 목록이 깨졌습니다: ")) << plan.error();
  auto run = call("setup_run", Json{{"options", Json::object()}});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), plan.error());
}

TEST_F(SetupPlanTest, RunWithoutPayloadIsRefused) {
  auto run = call("setup_run", Json{{"options", Json::object()}});
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error(), "설치 파일 안의 도구 꾸러미를 찾지 못했습니다");
}

TEST_F(SetupPlanTest, UndecodableOptionsAreRefusedBeforeTheRun) {
  node_payload();
  for (const Json& args : {Json::object(), Json{{"options", {{"kit", "yes"}}}},
                           Json{{"options", {{"targets", {"code", 3}}}}},
                           Json{{"options", {{"edition", 1}}}}}) {
    RecordingContext ctx;
    auto run = call("setup_run", args, ctx);
    ASSERT_FALSE(run) << args.dump();
    EXPECT_TRUE(run.error().starts_with("명령 ")) << run.error();
    EXPECT_NE(run.error().find("setup_run"), std::string::npos);
    EXPECT_TRUE(ctx.events().empty());
  }
  EXPECT_FALSE(std::filesystem::exists(local() / "Programs" / "vellumar-node"));
}

TEST_F(SetupPlanTest, RunSendsEveryRowAsAnEventAndRepliesWithTheSameRows) {
  node_payload();
  RecordingContext ctx;
  auto run = call("setup_run", Json{{"options", {{"kit", false}, {"targets", {"claude-code"}}}}}, ctx);
  ASSERT_TRUE(run) << run.error();
  ASSERT_TRUE(run->is_array());
  ASSERT_FALSE(run->empty());
  EXPECT_EQ(Json(ctx.payloads("setup-step")), *run);
  EXPECT_EQ(ctx.events().size(), run->size());
  for (const Json& row : *run) {
    std::vector<std::string> keys;
    for (auto it = row.begin(); it != row.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"stage", "what", "status", "text"}));
  }
  // The item's digest does not match: a failed step is a row, and the call still resolves.
  EXPECT_EQ((*run)[0]["what"], "vellumar-node");
  EXPECT_EQ((*run)[0]["status"], "fail");
}

TEST_F(SetupPlanTest, UnknownHomeIsRefused) {
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  for (const char* name : {"setup_plan", "onboard_get", "check", "prereq_check", "privacy_plan"}) {
    auto reply = call(name);
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error(), vellumar::testing::no_user_dirs_text()) << name;
  }
}

}  // namespace
}  // namespace vellumar::app::testing
