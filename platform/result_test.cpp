#include "platform/result.h"

#include <gtest/gtest.h>

namespace vellumar {
namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail("숫자가 아닙니다");
  return c - '0';
}

Result<void> must_be_even(int n) {
  if (n % 2) return fail("홀수입니다");
  return {};
}

Result<int> twice_even(char c) {
  int n = TRY(parse_digit(c));
  TRY(must_be_even(n));
  return n * 2;
}

TEST(Result, TryPassesValuesAndErrorsThrough) {
  EXPECT_EQ(twice_even('4').value(), 8);
  EXPECT_EQ(twice_even('x').error(), "숫자가 아닙니다");
  EXPECT_EQ(twice_even('3').error(), "홀수입니다");
}

}  // namespace
}  // namespace vellumar
