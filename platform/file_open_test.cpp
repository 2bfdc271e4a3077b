#include "platform/file_open.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {

// A folder given where a file belongs is said to be one on every system (the Windows C
// runtime alone would call it a permission fault): POSIX refuses it at the first read, or at
// the open for writing.
TEST(OpenFile, AFolderIsSaidToBeOne) {
  testing::TempDir dir;
  for (const char* mode : {"rb", "wb", "ab"}) {
    errno = 0;
    if (std::FILE* f = open_file(dir.path(), mode)) {
      char c;
      EXPECT_EQ(std::fread(&c, 1, 1, f), 0u) << mode;
      EXPECT_TRUE(std::ferror(f)) << mode;
      std::fclose(f);
    }
    EXPECT_EQ(errno, EISDIR) << mode;
  }
  errno = 0;
  EXPECT_EQ(open_file(dir.path() / "없음" / "파일", "rb"), nullptr);
  EXPECT_EQ(errno, ENOENT);
}

}  // namespace
}  // namespace vellumar::platform
