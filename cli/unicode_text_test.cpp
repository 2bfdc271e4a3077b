#include "cli/unicode_text.h"

#include <gtest/gtest.h>

namespace vellumar::cli {
namespace {

TEST(UnicodeText, ValidUtf8) {
  for (std::string ok : {"", "abc", "학교", "\xEF\xBF\xBD", "\xF0\x9F\x98\x80"})
    EXPECT_TRUE(is_valid_utf8(ok)) << ok;
  for (std::string bad :
       {"\xFF", "a\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x80"})
    EXPECT_FALSE(is_valid_utf8(bad));
}

TEST(UnicodeText, TrimsUnicodeWhiteSpace) {
  EXPECT_EQ(trim_white_space("\xE3\x80\x80 \t tok en\xC2\xA0\r\n"), "tok en");
  EXPECT_EQ(trim_white_space(" \xE2\x80\xA8 "), "");
  EXPECT_EQ(trim_white_space("학교"), "학교");
  EXPECT_EQ(trim_start_white_space("  a b  "), "a b  ");
}

}  // namespace
}  // namespace vellumar::cli
