#include "core/workspace/system_error_text.h"

#include <cerrno>
#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {

TEST(SystemErrorText, KoreanForWhatTheTeacherMeetsAndTheNumberOtherwise) {
  struct Case {
    std::error_code ec;
    const char* text;
  };
  const Case cases[] = {
      {std::make_error_code(std::errc::no_such_file_or_directory), "파일이나 폴더가 없습니다"},
      {std::error_code(EACCES, std::generic_category()), "권한이 없습니다(다른 프로그램이 쓰고 있거나 읽기 전용일 수 있습니다)"},
      {std::error_code(ENOSPC, std::generic_category()), "디스크에 빈 자리가 없습니다"},
      {std::error_code(EEXIST, std::generic_category()), "같은 이름이 이미 있습니다"},
      {std::error_code(99999, std::generic_category()), "시스템 오류 99999"},
#ifdef _WIN32
      {std::error_code(32, std::system_category()), "다른 프로그램이 쓰고 있습니다"},
      {std::error_code(2, std::system_category()), "파일이나 폴더가 없습니다"},
#endif
  };
  for (const Case& c : cases) EXPECT_EQ(system_error_text(c.ec), c.text) << c.ec.value();
  EXPECT_EQ(errno_text(ENOENT), "파일이나 폴더가 없습니다");
}

// What the file system itself reports, on this platform's own codes.
TEST(SystemErrorText, TheFileSystemsOwnErrorsReadInKorean) {
  vellumar::testing::TempDir dir;
  std::error_code ec;
  std::filesystem::remove(dir.path() / "없는 폴더" / "파일", ec);
  std::filesystem::copy_file(dir.path() / "없는 파일", dir.path() / "사본", ec);
  ASSERT_TRUE(ec);
  EXPECT_EQ(system_error_text(ec), "파일이나 폴더가 없습니다");
}

}  // namespace
}  // namespace vellumar::workspace
