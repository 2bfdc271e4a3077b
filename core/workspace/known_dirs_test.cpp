#include "core/workspace/known_dirs.h"

#include <gtest/gtest.h>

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
