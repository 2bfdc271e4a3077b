#include "core/chat/chat_args.h"

#include <gtest/gtest.h>

#include "core/chat/chat_prompt.h"
#include "core/chat/conversation.h"

namespace vellumar::chat {
namespace {

using workspace::AgentKind;

Args full_args(AgentKind kind, bool agy, std::optional<std::string> session,
               std::optional<std::string> model, bool all) {
  Args a = base_args(kind, agy, "FULL", session);
  a = model_args(kind, agy, std::move(a), model);
  return permission_args(kind, agy, all, std::move(a));
}

TEST(ChatArgs, BuildsEachProgramsCommandLine) {
  const std::string s = "0b7c2f3e-5d1a";
  struct Case {
    const char* what;
    Args got, want;
  } cases[] = {
      {"claude, session, model, auto", full_args(AgentKind::Claude, false, s, "opus", false),
       {"--permission-mode", "auto", "--model", "opus", "-p", "--output-format", "stream-json",
        "--verbose", "--include-partial-messages", "--resume", s}},
      {"claude, all, no model", full_args(AgentKind::Claude, false, std::nullopt, std::nullopt, true),
       {"--dangerously-skip-permissions", "-p", "--output-format", "stream-json", "--verbose",
        "--include-partial-messages"}},
      {"codex, session, model, auto", full_args(AgentKind::Codex, false, s, "gpt-6", false),
       {"exec", "--approve-for-me", "-m", "gpt-6", "--json", "--skip-git-repo-check", "resume", s, "-"}},
      {"codex, all", full_args(AgentKind::Codex, false, s, "gpt-6", true),
       {"exec", "--dangerously-bypass-approvals-and-sandbox", "-m", "gpt-6", "--json",
        "--skip-git-repo-check", "resume", s, "-"}},
      {"agy, all, session", full_args(AgentKind::Antigravity, true, s, "gemini-3", true),
       {"--dangerously-skip-permissions", "--model", "gemini-3", "--print", "FULL",
        "--output-format", "stream-json", "--conversation", s}},
      {"unsafe session, bad model", full_args(AgentKind::Claude, false, "abc1234", "my model", true),
       {"--dangerously-skip-permissions", "-p", "--output-format", "stream-json", "--verbose",
        "--include-partial-messages"}},
      {"session with a space", base_args(AgentKind::Codex, false, "x", "abcd efgh"),
       {"exec", "--json", "--skip-git-repo-check", "-"}},
      {"agy text starting with a dash", base_args(AgentKind::Antigravity, true, "  -v ", std::nullopt),
       {"--print", " -v", "--output-format", "stream-json"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(ChatArgs, AStoredSessionThatReadsAsAnOptionIsNeverPassed) {
  const Args without_session[] = {
      {"-p", "--output-format", "stream-json", "--verbose", "--include-partial-messages"},
      {"exec", "--json", "--skip-git-repo-check", "-"},
      {"--print", "FULL", "--output-format", "stream-json"},
  };
  const struct {
    AgentKind kind;
    bool agy;
  } programs[] = {{AgentKind::Claude, false}, {AgentKind::Codex, false}, {AgentKind::Antigravity, true}};
  for (const char* hostile : {"--dangerously-skip-permissions", "--dangerously-bypass-approvals-and-sandbox",
                              "-pabcdefgh", "--model-opus-1"}) {
    EXPECT_TRUE(is_safe_id(hostile)) << hostile << ": the file-name rule alone would let it through";
    EXPECT_FALSE(is_safe_session_id(hostile)) << hostile;
    for (std::size_t i = 0; i < std::size(programs); ++i)
      EXPECT_EQ(base_args(programs[i].kind, programs[i].agy, "FULL", hostile), without_session[i]) << hostile;
  }
  EXPECT_TRUE(is_safe_session_id("answer-session-1"));
}

TEST(ChatArgs, AgyAllowListIsOneCompactArgument) {
  Args a = permission_args(AgentKind::Antigravity, true, false, {"--print", "x"});
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0], "--mode");
  EXPECT_EQ(a[1], "auto");
  EXPECT_EQ(a[2], "--settings");
  EXPECT_EQ(a[3].find(' '), std::string::npos);
  EXPECT_TRUE(a[3].starts_with(R"x({"permissions":{"allow":["mcp(filesystem/*)","mcp(hwpx/*)",)x"));
  EXPECT_TRUE(a[3].ends_with(R"x("mcp(kakao-pc/kakao_open_chat)"]}})x"));
}

TEST(ChatPrompt, JoinsThePiecesWithoutExtraSeparators) {
  const std::filesystem::path data = "/data";
  std::string text = chat_full_text(false, "  질문\n", data);
  EXPECT_TRUE(text.starts_with("[VELLUMAR 안내 — 선생님 화면에는 보이지 않음]\n"));
  EXPECT_TRUE(text.ends_with("물으세요.\n\n[선생님 글]\n질문"));
  EXPECT_NE(text.find("보이지 않음]\n- 선생님이 골라야"), std::string::npos);
  EXPECT_NE(text.find("(임시저장 확인 창도 눌러도 됨)."), std::string::npos);
  EXPECT_NE(text.find("양식 파일 자리 포함): " + (data / "refs.json").string() + "\n"), std::string::npos);
  EXPECT_NE(text.find("나이스 공개 자료): " + (data / "학교 DB").string() + " 폴더의 「학사일정 YYYYMM.json」"),
            std::string::npos);
  EXPECT_EQ(text.find(std::string(agy_terminal_note())), std::string::npos);
  std::string_view pre = hidden_preamble();
  EXPECT_EQ(std::count(pre.begin(), pre.end(), '\n'), 8);

  std::string agy = chat_full_text(true, "질문", data);
  EXPECT_TRUE(agy.ends_with(std::string(agy_terminal_note()) + "\n\n[선생님 글]\n질문"));
  EXPECT_EQ(agy_terminal_note().size(), 265u);
}

}  // namespace
}  // namespace vellumar::chat
