#include "core/chat/mask_secrets.h"

#include <gtest/gtest.h>

namespace vellumar::chat {
namespace {

TEST(MaskSecrets, ReplacesTokensAndKeepsOrdinaryText) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", ""},
      {"평범한 글입니다.", "평범한 글입니다."},
      {"Authorization: Bearer abcDEF12.x~y", "Authorization: 〔가림〕"},
      {"bearer\t12345678 뒤", "〔가림〕 뒤"},
      {"key sk-ant-api03-abcdefghijklmnop end", "key 〔가림〕 end"},
      {"sk-abcdefghijklmnopqrstuvwxyzabcdefghijkl", "〔가림〕"},  // long, no digit, known prefix
      {"AIzaSyabcdefghijklmnopqrstuvwxyzABCD", "〔가림〕"},
      {"ghp_abcdefghijklmnopqrst", "〔가림〕"},
      {"github_pat_11ABCDEFG_abcdefghij", "〔가림〕"},
      {"ya29.a0AfH6SMBabcdefghijkl", "〔가림〕"},
      {"xoxb-1234567890-abc", "〔가림〕"},
      {std::string(40, 'a'), std::string(40, 'a')},
      {"abcdefghij0123456789abcdefghij0123456789", "〔가림〕"},
      {"abcdefghij0123456789abcdefghij01", "abcdefghij0123456789abcdefghij01"},   // 32
      {"abcdefghij0123456789abcdefghij012", "〔가림〕"},                         // 33
      {"a ghp_abcdefghijklmnopqrst b ghp_zyxwvutsrqponmlkjihg c", "a 〔가림〕 b 〔가림〕 c"},
  };
  for (const auto& c : cases) EXPECT_EQ(mask_secrets(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vellumar::chat
