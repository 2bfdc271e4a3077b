#include <gtest/gtest.h>

#include "core/chat/chat_turn.h"
#include "testsupport/temp_home.h"

namespace vellumar::chat {
namespace {

class NoAnswerLimitTest : public vellumar::testing::TempHomeTest {};

TEST_F(NoAnswerLimitTest, TestModeMayShortenIt) {
  struct Case {
    std::optional<std::string> wait;
    std::uint64_t want;
  } cases[] = {
      {std::nullopt, 90}, {"", 90},  {"+", 90},        {"5", 5},
      {"+0", 0},          {"-1", 90}, {"1.5", 90}, {"18446744073709551616", 90},
      {"18446744073709551615", 18446744073709551615u},
  };
  for (const auto& c : cases) {
    set_env("VELLUMAR_TEST_CHAT_WAIT", c.wait);
    EXPECT_EQ(chat_no_answer_limit(), c.want) << c.wait.value_or("(unset)");
  }
  set_env("VELLUMAR_TEST_CHAT_WAIT", "5");
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  EXPECT_EQ(chat_no_answer_limit(), 90u);
}

}  // namespace
}  // namespace vellumar::chat
