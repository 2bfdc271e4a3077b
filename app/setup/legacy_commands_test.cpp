#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/workspace/vault.h"

namespace vellumar::app::testing {
namespace {

using vellumar::testing::read_file;

class LegacyCommandsTest : public SetupCommandTest {
 protected:
  std::filesystem::path board_app() const { return local() / "Programs" / "NOCTILA"; }
  // The board application, its uninstaller ending with `code` and noting its arguments.
  void install_board_app(int code) {
    write(board_app() / "NOCTILA.exe", "x");
    write_script(board_app() / "Uninstall NOCTILA.exe",
                 "echo \"$@\" >> \"" + (root() / "uninstall.log").string() + "\"\nexit " +
                     std::to_string(code) + "\n");
  }
};

TEST_F(LegacyCommandsTest, ListInTheFixedOrder) {
  std::filesystem::create_directories(local() / "VellumarPrior" / "app");
  install_board_app(0);
  auto reply = call("legacy_list");
  ASSERT_TRUE(reply) << reply.error();
  ASSERT_EQ(reply->size(), 2u);
  EXPECT_EQ((*reply)[0]["id"], "vellumar1");
  EXPECT_TRUE((*reply)[0]["uninstaller"].is_null());
  EXPECT_EQ((*reply)[1]["id"], "noctila");
  EXPECT_EQ((*reply)[1]["uninstaller"], (board_app() / "Uninstall NOCTILA.exe").string());
  std::vector<std::string> keys;
  for (auto it = (*reply)[1].begin(); it != (*reply)[1].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "label", "path", "uninstaller", "note"}));
}

TEST_F(LegacyCommandsTest, OldReleaseIsMovedAsideOnce) {
  write(local() / "VellumarPrior" / "app" / "old.exe", "x");
  auto uninstall = call("legacy_uninstall", Json{{"id", "vellumar1"}});
  ASSERT_FALSE(uninstall);
  EXPECT_EQ(uninstall.error(), "제거 프로그램이 없습니다");

  auto merged = call("legacy_merge", Json{{"id", "vellumar1"}});
  ASSERT_TRUE(merged) << merged.error();
  ASSERT_EQ(merged->size(), 1u);
  const std::string line = (*merged)[0];
  const std::string prefix = "1.x 프로그램 폴더를 옆으로 옮김: ";
  ASSERT_TRUE(line.starts_with(prefix)) << line;
  const std::filesystem::path moved = line.substr(prefix.size());
  EXPECT_EQ(moved.parent_path(), local() / "VellumarPrior");
  EXPECT_TRUE(moved.filename().string().starts_with("VellumarPrior.merged-"));
  EXPECT_TRUE(std::filesystem::exists(moved / "old.exe"));

  auto again = call("legacy_merge", Json{{"id", "vellumar1"}});
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "그 프로그램을 찾지 못했습니다");
}

TEST_F(LegacyCommandsTest, BoardAppMergeCopiesRecordsAndRunsTheUninstallerSilently) {
  // A data folder of its own, which the older records never fill by themselves.
  set_env("VELLUMAR_DATA", data().string());
  install_board_app(2);
  write(home() / ".noctila" / "data" / "board.json", "{}");
  auto merged = call("legacy_merge", Json{{"id", "noctila"}});
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(*merged, Json::array({"NOCTILA 기록 1개를 VELLUMAR 로 베낌",
                                  "NOCTILA 캘린더·로그인 정보 0개를 보관소로 옮김",
                                  "NOCTILA 제거가 끝나지 않았습니다(끝 번호 2). 그 프로그램을 닫고 다시 누르세요"}));
  EXPECT_EQ(read_file(data() / "board.json"), "{}");
  EXPECT_EQ(read_file(root() / "uninstall.log"), "/S\n");
}

// The line counted the files found, not the secrets moved.
TEST_F(LegacyCommandsTest, BoardAppMergeCountsOnlyTheSecretsMoved) {
  install_board_app(0);
  write(home() / ".noctila" / "data" / "settings.json", R"({"calendars":[{"name":"학교","url":"http://a/x.ics"}]})");
  write(home() / ".noctila" / "data" / "google-token.json", R"({"refresh_token":"rt"})");
  auto merged = call("legacy_merge", Json{{"id", "noctila"}});
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ((*merged)[1], "NOCTILA 캘린더·로그인 정보 0개를 보관소로 옮김");
  EXPECT_EQ((*merged)[2], "옮기지 못한 것 2개(설정 → 캘린더에 까닭이 있음)");
}

TEST_F(LegacyCommandsTest, BoardAppWithoutUninstallerStillTakesItsRecordsOver) {
  write(board_app() / "NOCTILA.exe", "x");
  write(home() / ".noctila" / "data" / "board.json", "{}");
  auto merged = call("legacy_merge", Json{{"id", "noctila"}});
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error(), "제거 프로그램이 없습니다");
  EXPECT_EQ(read_file(data() / "board.json"), "{}");
}

TEST_F(LegacyCommandsTest, DocumentAppLawKeyMovesIntoTheVault) {
  write(local() / "Programs" / "Quillforge" / "Quillforge.exe", "x");
  write_script(local() / "Programs" / "Quillforge" / "Uninstall Quillforge.exe", "exit 0\n");
  write(home() / ".claude.json",
        R"({"mcpServers": {"law": {"command": "node", "args": [], "env": {"QUILLFORGE_LAW_OC": "oc1"}}}})");
  auto merged = call("legacy_merge", Json{{"id", "quillforge"}});
  ASSERT_TRUE(merged) << merged.error();
  EXPECT_EQ(*merged, Json::array({"Quillforge 법령 키를 보관소로 옮김", "Quillforge 를 지웠습니다"}));
  EXPECT_EQ(workspace::vault_get("law-oc"), "oc1");
}

TEST_F(LegacyCommandsTest, UninstallStartsWithoutArgumentsAndUnknownIdsAreRefused) {
  install_board_app(0);
  ASSERT_TRUE(call("legacy_uninstall", Json{{"id", "noctila"}}));
  for (int i = 0; i < 200 && !std::filesystem::exists(root() / "uninstall.log"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  EXPECT_EQ(read_file(root() / "uninstall.log"), "\n");
  for (const char* name : {"legacy_uninstall", "legacy_merge"}) {
    auto reply = call(name, Json{{"id", "quillforge"}});
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "그 프로그램을 찾지 못했습니다");
  }
}

}  // namespace
}  // namespace vellumar::app::testing
