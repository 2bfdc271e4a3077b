// SetupStep rows, date text, agent names and the UTF-8 readers.
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/workspace/agent_from_name.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/setup_step.h"
#include "core/workspace/utf8.h"

namespace vellumar::workspace {
namespace {

TEST(SetupStep, JsonHasTheFourKeysInOrderAlsoWithEmptyText) {
  nlohmann::ordered_json j = step_row("tools", "법령 도구", "ok", "");
  EXPECT_EQ(j.dump(), R"({"stage":"tools","what":"법령 도구","status":"ok","text":""})");
  nlohmann::ordered_json list = std::vector<SetupStep>{
      step_row_owned("kit", "00 업무 세션", "fail", "쓰지 못했습니다")};
  EXPECT_EQ(list.dump(),
            R"([{"stage":"kit","what":"00 업무 세션","status":"fail","text":"쓰지 못했습니다"}])");
}

TEST(DateYmd, PadsYearMonthAndDay) {
  using namespace std::chrono;
  EXPECT_EQ(date_ymd(2025y / March / 4), "2025-03-04");
  EXPECT_EQ(date_ymd(2024y / December / 31), "2024-12-31");
  EXPECT_EQ(date_ymd(year(5) / January / 1), "0005-01-01");
}

TEST(AgentFromName, ExactLowerCaseWordsOnly) {
  struct Case {
    const char* text;
    std::optional<AgentKind> want;
  };
  const Case cases[] = {
      {"claude", AgentKind::Claude},   {"codex", AgentKind::Codex},
      {"antigravity", AgentKind::Antigravity},
      {"Claude", std::nullopt},        {"CODEX", std::nullopt},
      {"claude ", std::nullopt},       {"", std::nullopt},
      {"agy", std::nullopt},           {"gemini", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(agent_from_name(c.text), c.want) << c.text;
  for (AgentKind k : {AgentKind::Claude, AgentKind::Codex, AgentKind::Antigravity})
    EXPECT_EQ(agent_from_name(agent_word(k)), k);
}

TEST(Utf8, CountsCodePointsAndReplacesBadBytes) {
  EXPECT_EQ(utf8_length("abc"), 3u);
  EXPECT_EQ(utf8_length("가나다"), 3u);
  EXPECT_EQ(utf8_length("○ ok"), 4u);
  EXPECT_EQ(utf8_length("\xff\xfe"), 2u);
  EXPECT_EQ(utf8_length("\xea\xb0"), 2u);      // a cut-off sequence
  EXPECT_EQ(utf8_length("\xc0\xaf"), 2u);      // an overlong form
  EXPECT_EQ(utf8_length("\xed\xa0\x80"), 3u);  // a surrogate
  size_t pos = 0;
  EXPECT_EQ(utf8_next("\xf0\x9f\x98\x80!", pos), U'\U0001F600');
  EXPECT_EQ(pos, 4u);
  EXPECT_TRUE(is_unicode_space(U'\u3000'));
  EXPECT_TRUE(is_unicode_space(U'\u00a0'));
  EXPECT_FALSE(is_unicode_space(U'가'));
  EXPECT_TRUE(is_unicode_control(U'\u007f'));
  EXPECT_TRUE(is_unicode_control(U'\u0085'));
  EXPECT_FALSE(is_unicode_control(U'a'));
}

}  // namespace
}  // namespace vellumar::workspace
