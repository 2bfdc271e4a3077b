#include "platform/shell.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/env.h"
#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {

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

  testing::ScopedEnv fails("VELLUMAR_PROBE_EXIT", "4");
  EXPECT_EQ(shell_open("https://x.example"), 4);

  testing::ScopedEnv none("PATH", (dir.path() / "empty").string());
  EXPECT_EQ(shell_open("https://x.example"), 2);
}

}  // namespace
}  // namespace vellumar::platform
