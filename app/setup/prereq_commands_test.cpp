#include <gtest/gtest.h>

#include "app/setup/test_context.h"

namespace vellumar::app::testing {
namespace {

class PrereqCommandsTest : public SetupCommandTest {};

TEST_F(PrereqCommandsTest, CheckListsEveryRowAndWinget) {
  auto reply = call("prereq_check");
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ((*reply)["items"].size(), 8u);
  const Json& first = (*reply)["items"][0];
  std::vector<std::string> keys;
  for (auto it = first.begin(); it != first.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "why", "need", "installed", "winget",
                                            "page", "after"}));
  EXPECT_EQ((*reply)["winget"], false);
  set_env("VELLUMAR_TEST_WINGET", (root() / "winget.log").string());
  EXPECT_EQ((*call("prereq_check"))["winget"], true);
}

TEST_F(PrereqCommandsTest, InstallReportsInsideTheReply) {
  set_env("VELLUMAR_TEST_WINGET", (root() / "winget.log").string());
  auto unknown = call("prereq_install", Json{{"id", "photoshop"}});
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->dump(), R"j({"id":"photoshop","ok":false,"text":"모르는 프로그램"})j");
  auto codex = call("prereq_install", Json{{"id", "codex"}});
  ASSERT_TRUE(codex);
  EXPECT_EQ((*codex)["ok"], true);
  EXPECT_NE(vellumar::testing::read_file(root() / "winget.log").find("winget install --id"),
            std::string::npos);
  EXPECT_FALSE(call("prereq_install", Json{{"id", 7}}));
}

}  // namespace
}  // namespace vellumar::app::testing
