#include <gtest/gtest.h>

#include "core/chat/chat_test_print.h"
#include "core/chat/chat_turn.h"
#include "core/workspace/utf8.h"

namespace vellumar::chat {
namespace {

using workspace::AgentKind;

TEST(NeedsLogin, RewritesOnlyASignInReason) {
  const std::string advice =
      " 로그인이 풀렸습니다. 아래 [다시 로그인] 을 눌러 브라우저에서 로그인한 뒤 다시 보내세요. (";
  struct Case {
    AgentKind kind;
    std::string text, want;
  } cases[] = {
      {AgentKind::Claude, "Please run /LOGIN", "Claude Code" + advice + "Please run /LOGIN)"},
      {AgentKind::Codex, "Not Logged in", "Codex (GPT)" + advice + "Not Logged in)"},
      {AgentKind::Antigravity, "OAuth token expired", "Antigravity (제미나이)" + advice + "OAuth token expired)"},
      {AgentKind::Claude, "Failed to authenticate. API Error", "Claude Code" + advice + "Failed to authenticate. API Error)"},
      {AgentKind::Claude, "rate limited", "rate limited"},
      {AgentKind::Claude, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(needs_login(c.kind, c.text), c.want) << c.text;
}

TEST(PolicyDenials, OneDeniedPerBlockedLine) {
  std::string err =
      "info\n"
      "blocked by policy: Rejected(\\\"del C:\\\\\\\\x\\\" rejected: no) Rejected(\"other\")\n"
      "command `rm -rf /` blocked by policy\r\n"
      "error: Rejected(\"  git push  \" rejected: by policy)\n";
  EXPECT_EQ(policy_denials(err), (std::vector<ChatEvent>{ev::Denied{"명령", "del C:\\\\x"},
                                                          ev::Denied{"명령", "command rm -rf / blocked by policy"}}));
  std::string long_line = "blocked by policy Rejected(" + std::string(200, 'a') + " b";
  auto events = policy_denials(long_line);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(std::get<ev::Denied>(events[0]).hint.size(), 120u);
}

TEST(StderrTail, StaysBoundedOnCharacterBoundaries) {
  StderrTail tail;
  std::string line;
  for (int i = 0; i < 100; ++i) line += "가";  // 300 bytes
  for (int i = 0; i < 200; ++i) {
    tail.append(line);
    ASSERT_LT(tail.bytes().size(), 8000u + line.size() + 1);
  }
  tail.append("마지막 줄");
  EXPECT_EQ(last_line(tail.bytes()), "마지막 줄");
  EXPECT_TRUE(workspace::is_valid_utf8(tail.bytes()));
}

// A line in another encoding (the system code page) must not hide the reason after it.
TEST(StderrTail, ReadsOnPastBytesThatAreNotUtf8) {
  StderrTail tail;
  tail.append("\xbf\xc0\xb7\xf9 bad");
  tail.append("Error: Please run /login");
  EXPECT_EQ(tail.bytes(), "\uFFFD\uFFFD\uFFFD\uFFFD bad\nError: Please run /login\n");
}

TEST(LastLine, OfTheTrimmedText) {
  EXPECT_EQ(last_line("a\nb\n\n  "), "b");
  EXPECT_EQ(last_line(" \n "), std::nullopt);
}

}  // namespace
}  // namespace vellumar::chat
