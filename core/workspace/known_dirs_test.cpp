#include "core/workspace/known_dirs.h"

#include <gtest/gtest.h>

#include "platform/known_folders.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class KnownDirsTest : public testing::TempHomeTest {};

TEST_F(KnownDirsTest, FallbacksStandUnderTheHomeFolder) {
  set_env("APPDATA", std::nullopt);
  set_env("LOCALAPPDATA", std::nullopt);
  auto dirs = known_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(dirs->home, home());
  EXPECT_EQ(dirs->roaming, home() / "AppData" / "Roaming");
  EXPECT_EQ(dirs->local, home() / "AppData" / "Local");

  set_env("APPDATA", "/elsewhere/roaming");
  EXPECT_EQ(known_dirs()->roaming, fs::path("/elsewhere/roaming"));
}

TEST_F(KnownDirsTest, NoHomeFolderGivesNone) {
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_FALSE(known_dirs());
  // The message names what is missing on this system.
#ifdef _WIN32
  EXPECT_EQ(no_user_dirs_message(), "사용자 폴더(USERPROFILE)를 알 수 없습니다");
#else
  EXPECT_EQ(no_user_dirs_message(), "사용자 폴더(HOME)를 알 수 없습니다");
  set_env("USERPROFILE", "");
  EXPECT_EQ(no_user_dirs_message(), "사용자 폴더(USERPROFILE)를 알 수 없습니다");
#endif
}

TEST_F(KnownDirsTest, UserFoldersKeepTheWindowsNamesWhereTheWindowsRulesApply) {
  using platform::UserFolder;
  write_file(roaming() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n");
  set_env("XDG_CONFIG_HOME", roaming().string());
  EXPECT_EQ(platform::user_folder(UserFolder::desktop, home()), home() / "Desktop");
  EXPECT_EQ(platform::user_folder(UserFolder::documents, home()), home() / "Documents");
  EXPECT_EQ(platform::user_folder(UserFolder::downloads, home()), home() / "Downloads");
}

// An ordinary desktop session: HOME alone, the desktop's user folders in the config folder.
class SessionDirsTest : public testing::SessionHomeTest {};

TEST_F(SessionDirsTest, HomeAndXdgFoldersWithoutUserProfile) {
  auto dirs = known_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(dirs->home, home());
  EXPECT_EQ(dirs->roaming, home() / ".config");
  EXPECT_EQ(dirs->local, home() / ".local" / "share");
  EXPECT_EQ(data_dir(), home() / ".vellumar" / "data");
}

TEST_F(SessionDirsTest, UserFoldersFollowTheDesktopsNames) {
  using platform::UserFolder;
  const fs::path h = home();
  struct Case {
    const char* file;  // user-dirs.dirs, or null for none
    fs::path desktop, documents, downloads;
  } cases[] = {
      {nullptr, h / "Desktop", h / "Documents", h / "Downloads"},
      {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/바탕화면\"\nXDG_DOWNLOAD_DIR=\"$HOME/다운로드\"\n"
       "XDG_DOCUMENTS_DIR=\"$HOME/문서\"\n",
       h / "바탕화면", h / "문서", h / "다운로드"},
      // Blanks around the parts, an absolute folder, escapes, a trailing slash, the last line winning.
      {"  XDG_DESKTOP_DIR = \"/srv/책상/\"\nXDG_DOCUMENTS_DIR=\"$HOME/a\\\"b\\$c\"\nXDG_DOWNLOAD_DIR=\"$HOME/x\"\n"
       "XDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"",
       "/srv/책상", h / "a\"b$c", h / "받은 파일"},
      // "$HOME/" alone is the home folder itself (the desktop's way of turning one off).
      {"XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOCUMENTS_DIR=\"$HOME\"\n", h, h, h / "Downloads"},
      // Lines the desktop never writes are passed over: relative, unquoted, unclosed, other keys.
      {"XDG_DESKTOP_DIR=\"바탕\"\nXDG_DOCUMENTS_DIR=$HOME/문서\nXDG_DOWNLOAD_DIR=\"$HOME/x\nXDG_DESKTOP_DIRS=\"/d\"\n"
       "XDG_DESKTOP_DIR=\"$HOMEX/y\"\n",
       h / "Desktop", h / "Documents", h / "Downloads"},
  };
  for (const Case& c : cases) {
    fs::remove(roaming() / "user-dirs.dirs");
    if (c.file) write_file(roaming() / "user-dirs.dirs", c.file);
    const std::string label = c.file ? c.file : "(none)";
    EXPECT_EQ(platform::user_folder(UserFolder::desktop, h), c.desktop) << label;
    EXPECT_EQ(platform::user_folder(UserFolder::documents, h), c.documents) << label;
    EXPECT_EQ(platform::user_folder(UserFolder::downloads, h), c.downloads) << label;
  }
  write_file(roaming() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n");
  // XDG_CONFIG_HOME says where the file is; a stand-in home (`--profile`) is not the session's.
  EXPECT_EQ(platform::user_folder(UserFolder::desktop, h / "." / ""), h / "." / "" / "바탕화면");
  EXPECT_EQ(platform::user_folder(UserFolder::desktop, root() / "profile"), root() / "profile" / "Desktop");
  set_env("XDG_CONFIG_HOME", (root() / "elsewhere").string());
  EXPECT_EQ(platform::user_folder(UserFolder::desktop, h), h / "Desktop");
  // A file far larger than the desktop writes, or a folder in its place, is not read.
  write_file(root() / "elsewhere" / "user-dirs.dirs",
             "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n" + std::string(100 * 1024, '#'));
  EXPECT_EQ(platform::user_folder(UserFolder::desktop, h), h / "Desktop");
  fs::remove(root() / "elsewhere" / "user-dirs.dirs");
  fs::create_directories(root() / "elsewhere" / "user-dirs.dirs");
  EXPECT_EQ(platform::user_folder(UserFolder::desktop, h), h / "Desktop");
}

TEST_F(KnownDirsTest, PosixHomeUsesXdgFoldersWhenUserProfileIsUnset) {
  set_env("USERPROFILE", std::nullopt);
  set_env("APPDATA", std::nullopt);
  set_env("LOCALAPPDATA", std::nullopt);
  set_env("XDG_CONFIG_HOME", std::nullopt);
  set_env("XDG_DATA_HOME", (root() / "xdg-data").string());
  auto dirs = known_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(dirs->roaming, home() / ".config");
  EXPECT_EQ(dirs->local, root() / "xdg-data");
}

TEST_F(KnownDirsTest, OwnDataFolderIsCreatedAndNothingIsCopied) {
  write_file(home() / ".noctila" / "data" / "board.json", "{}");
  fs::path own = root() / "new" / "deep";
  set_env("VELLUMAR_DATA", own.string());
  EXPECT_EQ(data_dir(), own);
  EXPECT_TRUE(fs::is_directory(own));
  EXPECT_FALSE(fs::exists(own / "board.json"));
}

TEST_F(KnownDirsTest, DefaultDataFolderTakesOnlyQualifyingOlderFiles) {
  set_env("VELLUMAR_DATA", std::nullopt);
  fs::path old = home() / ".noctila" / "data";
  for (const char* name : {"settings.json", "google-token.json", "board.json", "notes.txt",
                           "refs.json"})
    write_file(old / name, std::string("old ") + name);
  fs::create_directories(old / "x.json");
  fs::create_symlink(old / "board.json", old / "y.json");
  write_file(home() / ".vellumar" / "data" / "refs.json", "mine");

  fs::path dir = data_dir();
  EXPECT_EQ(dir, home() / ".vellumar" / "data");
  EXPECT_EQ(read_file(dir / "board.json"), "old board.json");
  EXPECT_EQ(read_file(dir / "refs.json"), "mine");  // never overwritten
  for (const char* absent : {"settings.json", "google-token.json", "notes.txt", "x.json", "y.json"})
    EXPECT_FALSE(fs::exists(dir / absent)) << absent;

  // A deleted file comes back while the older folder holds it.
  fs::remove(dir / "board.json");
  data_dir();
  EXPECT_TRUE(fs::exists(dir / "board.json"));
  EXPECT_TRUE(copy_legacy_data(root() / "missing", dir).empty());
}

TEST(SamePath, ComparesComponentByComponent) {
  struct Case { std::optional<fs::path> a; fs::path b; bool same; };
  const Case cases[] = {
      {fs::path("/home/kim//.noctila/data"), "/home/kim/.noctila/data", true},
      {fs::path("/home/kim/.noctila/data/."), "/home/kim/.noctila/data", true},
      {fs::path("/home/Kim/.noctila/data"), "/home/kim/.noctila/data", false},
      {std::nullopt, "/home/kim", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(same_path(c.a, c.b), c.same) << (c.a ? c.a->string() : "(none)");
}

TEST(LegacyDataDirs, GivesTheThreeOlderFoldersInOrder) {
  auto dirs = legacy_data_dirs("/h", "/l");
  ASSERT_EQ(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], fs::path("/h/.noctila/data"));
  EXPECT_EQ(dirs[1], fs::path("/l/NOCTILA/data"));
  EXPECT_EQ(dirs[2], fs::path("/l/FieldRunner"));
}

}  // namespace
}  // namespace vellumar::workspace
