#include "core/workspace/work_folders.h"

#include <gtest/gtest.h>

#include "core/workspace/profile.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::write_file;

class WorkFoldersTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_DRIVE", std::nullopt);
    set_env("FIELD_RUNNER_DRIVE", std::nullopt);
  }
  KnownDirs dirs() const { return {home(), roaming(), local()}; }
  void choose_root(const std::string& root) {
    Me me;
    me.kit_root = root;
    ASSERT_TRUE(profile_save(roaming(), me));
  }
};

TEST_F(WorkFoldersTest, KitRootFollowsTheFirstMatch) {
  // Nothing on the PC: the desktop, whether it exists or not.
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "Desktop" / "학교 자료");
  fs::create_directories(home() / "Desktop");
  fs::create_directories(home() / "OneDrive" / "Desktop");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "OneDrive" / "Desktop" / "학교 자료");
  fs::create_directories(home() / "OneDrive" / "바탕 화면");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "OneDrive" / "바탕 화면" / "학교 자료");

  // A Drive variable that names no folder is not taken for the Drive.
  set_env("FIELD_RUNNER_DRIVE", (root() / "no-drive").string());
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "OneDrive" / "바탕 화면" / "학교 자료");
  set_env("FIELD_RUNNER_DRIVE", std::nullopt);
  fs::create_directories(home() / "내 드라이브");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "내 드라이브" / "VELLUMAR");

  // An earlier kit install in Documents needs the kit note, not just the folder.
  fs::path documents = home() / "Documents" / "학교 자료";
  fs::create_directories(documents / "00 업무 세션" / "공통");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "내 드라이브" / "VELLUMAR");
  write_file(documents / "00 업무 세션" / "공통" / "키트 판.txt", "1");
  EXPECT_EQ(kit_root_resolve(dirs()), documents);

  choose_root(" \t\u3000");
  EXPECT_EQ(kit_root_resolve(dirs()), documents);
  choose_root(" " + (root() / "not-made-yet").string());
  EXPECT_EQ(kit_root_resolve(dirs()), fs::path(" " + (root() / "not-made-yet").string()));
}

TEST_F(WorkFoldersTest, SessionFolderOnlyWhenChosenAndPresent) {
  EXPECT_FALSE(session_dir(roaming()));
  choose_root("   ");
  EXPECT_FALSE(session_dir(roaming()));
  choose_root((root() / "자료").string());
  EXPECT_FALSE(session_dir(roaming()));
  fs::create_directories(root() / "자료" / "00 업무 세션");
  EXPECT_EQ(session_dir(roaming()), root() / "자료" / "00 업무 세션");
  // No fallback to the resolved root.
  fs::create_directories(home() / "Desktop" / "학교 자료" / "00 업무 세션");
  choose_root("");
  EXPECT_FALSE(session_dir(roaming()));
}

TEST_F(WorkFoldersTest, DriveRootAndMyDrive) {
  EXPECT_FALSE(drive_root(home()));
  EXPECT_FALSE(my_drive_dir());

  fs::create_directories(home() / "My Drive");
  EXPECT_EQ(drive_root(home()), home() / "My Drive");
  fs::create_directories(home() / "내 드라이브");
  EXPECT_EQ(my_drive_dir(), home() / "내 드라이브");
  // A stand-in home never picks up the signed-in user's Drive.
  fs::create_directories(root() / "profile");
  EXPECT_FALSE(drive_root(root() / "profile"));
  EXPECT_EQ(drive_root(home() / "." / ""), home() / "내 드라이브");

  write_file(root() / "a-file", "x");
  set_env("FIELD_RUNNER_DRIVE", (root() / "older").string());
  EXPECT_EQ(my_drive_dir(), root() / "older");
  set_env("VELLUMAR_DRIVE", (root() / "a-file").string());
  EXPECT_FALSE(drive_root(home()));
  EXPECT_FALSE(drive_root(root() / "profile"));
  EXPECT_EQ(my_drive_dir(), root() / "a-file");
  set_env("VELLUMAR_DRIVE", root().string());
  EXPECT_EQ(drive_root(root() / "profile"), root());
}

TEST_F(WorkFoldersTest, LetteredDrivesComeBeforeNames) {
  fs::path g = root() / "G", h = root() / "H", e = root() / "E";
  fs::create_directories(g / "My Drive");
  fs::create_directories(h / "내 드라이브");
  fs::create_directories(home() / "내 드라이브");
  EXPECT_EQ(my_drive_dir_on({e, g, h}), g / "My Drive");
  fs::create_directories(g / "내 드라이브");
  EXPECT_EQ(my_drive_dir_on({e, g, h}), g / "내 드라이브");
  EXPECT_EQ(my_drive_dir_on({e}), home() / "내 드라이브");
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_FALSE(my_drive_dir_on({e}));
}

// An ordinary Linux desktop session: the desktop's own folder names, and HOME as the profile.
class SessionWorkFoldersTest : public testing::SessionHomeTest {
 protected:
  void SetUp() override {
    SessionHomeTest::SetUp();
    set_env("VELLUMAR_DRIVE", std::nullopt);
    set_env("FIELD_RUNNER_DRIVE", std::nullopt);
  }
  KnownDirs dirs() const { return {home(), roaming(), local()}; }
};

TEST_F(SessionWorkFoldersTest, KitRootAndDriveFollowTheSessionsFolders) {
  write_file(roaming() / "user-dirs.dirs",
             "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\nXDG_DOCUMENTS_DIR=\"$HOME/문서\"\n");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "바탕화면" / "학교 자료");
  fs::create_directories(home() / "Desktop");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "바탕화면" / "학교 자료");
  write_file(home() / "문서" / "학교 자료" / "00 업무 세션" / "공통" / "키트 판.txt", "1");
  EXPECT_EQ(kit_root_resolve(dirs()), home() / "문서" / "학교 자료");
  // The session's home is the signed-in user's own: its Drive folder counts.
  fs::create_directories(home() / "내 드라이브");
  EXPECT_EQ(my_drive_dir_on({}), home() / "내 드라이브");
  EXPECT_EQ(drive_root(home()), home() / "내 드라이브");
  EXPECT_FALSE(drive_root(root() / "profile"));
}

TEST_F(WorkFoldersTest, ForeignSessionFolder) {
  fs::path r = root() / "r";
  EXPECT_FALSE(session_folder_foreign(r));
  fs::create_directories(r / "00 업무 세션");
  EXPECT_FALSE(session_folder_foreign(r));  // empty
  write_file(r / "00 업무 세션" / "내 메모.txt", "x");
  EXPECT_TRUE(session_folder_foreign(r));
  write_file(r / "00 업무 세션" / "공통" / "키트 판.txt", "kit");
  EXPECT_FALSE(session_folder_foreign(r));
}

TEST_F(WorkFoldersTest, DefaultEditionFollowsTheAgentsPresent) {
  EXPECT_EQ(default_edition(dirs()), 0);
  fs::create_directories(home() / ".codex");
  EXPECT_EQ(default_edition(dirs()), 2);
  fs::create_directories(home() / ".gemini");
  EXPECT_EQ(default_edition(dirs()), 1);
  fs::create_directories(roaming() / "Claude");  // the desktop app
  EXPECT_EQ(default_edition(dirs()), 0);
}

TEST(EditionTest, Labels) {
  EXPECT_EQ(edition_label(0), "Claude");
  EXPECT_EQ(edition_label(1), "Gemini");
  EXPECT_EQ(edition_label(2), "Gpt");
}

}  // namespace
}  // namespace vellumar::workspace
