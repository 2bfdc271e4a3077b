#include "core/workspace/legacy.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::write_file;

class LegacyTest : public testing::TempHomeTest {};

TEST_F(LegacyTest, NothingInstalledGivesNothing) {
  EXPECT_TRUE(legacy_programs(local()).empty());
  EXPECT_TRUE(legacy_programs(root() / "no-such-folder").empty());
}

TEST_F(LegacyTest, FindsEachKindInOrder) {
  fs::create_directories(local() / "VellumarPrior" / "app");
  write_file(local() / "Programs" / "NOCTILA" / "NOCTILA.exe", "");
  write_file(local() / "Programs" / "NOCTILA" / "Uninstall NOCTILA.exe", "");
  write_file(local() / "Programs" / "Quillforge" / "Quillforge.exe", "");  // uninstaller deleted
  auto found = legacy_programs(local());
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].id, "vellumar1");
  EXPECT_EQ(found[0].label, "VELLUMAR 1.x");
  EXPECT_EQ(found[0].path, local() / "VellumarPrior" / "app");
  EXPECT_FALSE(found[0].uninstaller);
  EXPECT_EQ(found[0].note, "예전 VELLUMAR(1.x)입니다. 도구·AI 연결·업무 폴더는 지금 VELLUMAR 가 "
                           "그대로 씁니다. 1.x 프로그램 폴더는 더 쓰지 않으니 지워도 됩니다.");
  EXPECT_EQ(found[1].id, "quillforge");
  EXPECT_EQ(found[1].path, local() / "Programs" / "Quillforge");
  EXPECT_FALSE(found[1].uninstaller);
  EXPECT_EQ(found[2].id, "noctila");
  EXPECT_EQ(found[2].label, "NOCTILA");
  EXPECT_EQ(found[2].uninstaller, local() / "Programs" / "NOCTILA" / "Uninstall NOCTILA.exe");
  EXPECT_EQ(found[2].note, "상황판 앱 NOCTILA 입니다. 상황판·세컨드 브레인·캘린더가 모두 "
                           "VELLUMAR 안에 들어와 따로 켤 필요가 없습니다.");
}

TEST_F(LegacyTest, PartialInstallsAreNotFound) {
  fs::create_directories(local() / "VellumarPrior");  // no "app" inside
  write_file(local() / "Programs" / "Quillforge" / "Uninstall Quillforge.exe", "");
  fs::create_directories(local() / "Programs" / "NOCTILA");
  fs::create_directories(root() / "elsewhere");
  EXPECT_TRUE(legacy_programs(local()).empty());

  // A link in place of the 1.x folder does not count (Wine makes no symbolic links); any entry
  // named like the program does.
#ifndef _WIN32
  fs::create_directory_symlink(root() / "elsewhere", local() / "VellumarPrior" / "app");
#endif
  fs::create_directories(local() / "Programs" / "NOCTILA" / "NOCTILA.exe");
  auto found = legacy_programs(local());
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].id, "noctila");
}

}  // namespace
}  // namespace vellumar::workspace
