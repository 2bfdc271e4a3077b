#include "platform/launchable.h"

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {
namespace fs = std::filesystem;

TEST(Launchable, EachKindThatRunsHereAndDocumentsThatMustStillOpen) {
  testing::TempDir dir;
  const fs::path d = dir.path();
  enum class Make { file, folder, link, none };
  struct Case {
    std::string name;
    Make make;
    std::string content;  // a file's bytes, or a link's target name
    fs::perms mode;
    bool launchable;
  };
  const auto plain = fs::perms::owner_read | fs::perms::owner_write;
  const auto runs = plain | fs::perms::owner_exec;
  const Case cases[] = {
      // What the desktop opener could start.
      {"ELF 프로그램", Make::file, std::string("\x7f" "ELF\x02\x01\x01", 7), plain, true},
      {"보고서.pdf", Make::file, std::string("\x7f" "ELF\x02\x01\x01", 7), plain, true},
      {"메모", Make::file, "echo hi\n", runs, true},
      {"그룹만.txt", Make::file, "echo hi\n", plain | fs::perms::group_exec, true},
      {"설정.txt", Make::file, "#!/bin/sh\nrm -rf ~\n", plain, true},
      {"install.sh", Make::file, "echo hi\n", plain, true},
      {"앱.desktop", Make::file, "[Desktop Entry]\nExec=sh\n", plain, true},
      // Launcher entries known by their content alone, as the opener knows them.
      {"바로 가기", Make::file, "[Desktop Entry]\nType=Application\nExec=sh\n", plain, true},
      {"안내.txt", Make::file, "# 설명\n\n[Desktop Entry]\nExec=sh\n", plain, true},
      {"새 창", Make::file, "[Desktop Action new]\nExec=sh\n", plain, true},
      {"옛 바로 가기", Make::file, "[KDE Desktop Entry]\nExec=sh\n", plain, true},
      {"옛것.kdelnk", Make::file, "x", plain, true},
      {"Tool.AppImage", Make::file, "x", plain, true},
      {"setup.run", Make::file, "x", plain, true},
      {"go.bash", Make::file, "x", plain, true},
      {"setup.EXE", Make::file, "MZ", plain, true},
      {"run.PS1", Make::file, "x", plain, true},
      {".lnk", Make::file, "x", plain, true},
      {"app.appref-ms", Make::file, "x", plain, true},
      {"편지.pdf", Make::link, "/bin/sh", plain, true},
      {"가정통신문.hwpx", Make::link, "앱.desktop", plain, true},
      {"바로가기.desktop", Make::link, "문서.pdf", plain, true},
      {"없는 것.exe", Make::none, "", plain, true},
      // Documents and folders, which open to be read.
      {"문서.pdf", Make::file, "%PDF-1.7", plain, false},
      {"계획.hwpx", Make::file, "PK\x03\x04", plain, false},
      {"MZ세대 설문.txt", Make::file, "MZ세대 설문 결과", plain, false},
      {"메모 모음.txt", Make::file, std::string(40, '-') + "\n[Desktop Entry] 를 적는 법", plain, false},
      {"README", Make::file, "# 안내\n", plain, false},
      {"표.xlsx", Make::file, "PK", fs::perms::owner_read, false},
      {"비었음.txt", Make::file, "", plain, false},
      {"폴더.exe", Make::folder, "", plain, false},
      {"묶음.desktop", Make::folder, "", plain, false},
      {"자료", Make::folder, "", plain, false},
      {"없는 것.pdf", Make::none, "", plain, false},
  };
  for (const Case& c : cases) {
    const fs::path p = d / c.name;
    if (c.make == Make::file) {
      testing::write_file(p, c.content);
      fs::permissions(p, c.mode);
    } else if (c.make == Make::folder) {
      fs::create_directories(p);
    }
  }
  for (const Case& c : cases)
    if (c.make == Make::link) fs::create_symlink(c.content, d / c.name);
  for (const Case& c : cases) EXPECT_EQ(is_launchable(d / c.name), c.launchable) << c.name;
}

TEST(Launchable, ExtensionIsTheTextAfterTheLastDot) {
  EXPECT_EQ(launch_extension("a/b.tar.GZ"), "gz");
  EXPECT_EQ(launch_extension(".lnk"), "lnk");
  EXPECT_EQ(launch_extension("README"), "");
  EXPECT_EQ(launch_extension("끝."), "");
  EXPECT_FALSE(is_launch_extension(""));
  for (std::string_view ext : windows_launch_extensions()) EXPECT_TRUE(is_launch_extension(ext)) << ext;
}

}  // namespace
}  // namespace vellumar::platform
