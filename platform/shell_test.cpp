#include "platform/shell.h"

#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {
namespace fs = std::filesystem;

TEST(ShellOpen, RecorderKeepsTargetsAndStartsNothing) {
  ShellOpenRecorder outer;
  {
    ShellOpenRecorder inner(5);
    EXPECT_EQ(shell_open("https://a.example/?q=1 2"), 5);
    EXPECT_EQ(inner.targets(), std::vector<std::string>{"https://a.example/?q=1 2"});
  }
  EXPECT_EQ(shell_open("http://b.example"), 0);
  EXPECT_EQ(outer.targets(), std::vector<std::string>{"http://b.example"});
}

TEST(ShellOpen, HandsTheTargetToTheOpenerAsOneWord) {
  testing::TempDir dir;
  auto opener = dir.path() / "xdg-open";
  testing::write_file(opener, "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > \"$0.log\"\nexit \"$VELLUMAR_PROBE_EXIT\"\n");
  ::chmod(opener.c_str(), 0755);
  testing::ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  testing::ScopedEnv code("VELLUMAR_PROBE_EXIT", "0");
  EXPECT_EQ(shell_open("https://가.example/a b?x=\"1\"&y=2"), 0);
  EXPECT_EQ(testing::read_file(dir.path() / "xdg-open.log"), "1|https://가.example/a b?x=\"1\"&y=2|");

  EXPECT_EQ(shell_open("--manual"), 0);
  EXPECT_EQ(testing::read_file(dir.path() / "xdg-open.log"), "1|./--manual|");

  testing::ScopedEnv fails("VELLUMAR_PROBE_EXIT", "4");
  EXPECT_EQ(shell_open("https://x.example"), 4);

  testing::ScopedEnv none("PATH", (dir.path() / "empty").string());
  EXPECT_EQ(shell_open("https://x.example"), 2);
}

TEST(ShellOpen, StartLetsTheOpenerRunOnWithoutWaiting) {
  testing::TempDir dir;
  auto opener = dir.path() / "xdg-open";
  // Stands for an opener that keeps the program it opened in the foreground.
  testing::write_file(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.log\"\nsleep 3\n");
  ::chmod(opener.c_str(), 0755);
  testing::ScopedEnv path("PATH", dir.path().string() + ":/usr/bin:/bin");
  auto began = std::chrono::steady_clock::now();
  ASSERT_TRUE(shell_start("/자료/계획 1.pdf"));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(1));
  for (int i = 0; i < 500 && testing::read_file(dir.path() / "xdg-open.log").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(testing::read_file(dir.path() / "xdg-open.log"), "/자료/계획 1.pdf");

  // A PATH without the opener, or with one that cannot run (no execute bit, a folder).
  testing::write_file(dir.path() / "plain" / "xdg-open", "#!/bin/sh\n");
  fs::create_directories(dir.path() / "folder" / "xdg-open");
  for (const char* folders : {"empty", "plain", "folder"}) {
    testing::ScopedEnv none("PATH", (dir.path() / folders).string());
    auto missing = shell_start("/자료/계획 1.pdf");
    ASSERT_FALSE(missing) << folders;
    EXPECT_EQ(missing.error(), "파일을 여는 프로그램(xdg-open)이 이 PC 에 없습니다. xdg-utils 꾸러미를 설치해 주세요.");
  }

  ShellOpenRecorder refused(13);
  EXPECT_EQ(shell_start("x").error(), std::system_category().message(13));
  EXPECT_EQ(refused.targets(), std::vector<std::string>{"x"});
}

}  // namespace
}  // namespace vellumar::platform
