#include "core/chat/model_list.h"

#include <gtest/gtest.h>

#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::chat {
namespace {

namespace fs = std::filesystem;
using vellumar::testing::write_file;
using workspace::AgentKind;

TEST(ClaudePlanWord, ReadsTheObjectInsideTheAnswer) {
  struct Case {
    std::string out;
    std::optional<std::string> word;
  } cases[] = {
      {R"(note {"subscriptionType":"Free"} trailer)", "free"},
      {R"({"authMethod":"console","subscriptionType":"free"})", "api"},
      {R"({"apiProvider":"bedrock","subscriptionType":"max"})", "api"},
      {R"({"apiProvider":"firstParty","subscriptionType":"Max"})", "max"},
      {R"({"loggedIn":true})", std::nullopt},
      {"} no object {", std::nullopt},
      {"{broken}", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(claude_plan_word(c.out), c.word) << c.out;
}

class ModelListTest : public vellumar::testing::TempHomeTest {
 protected:
  workspace::KnownDirs dirs() { return {home(), roaming(), local()}; }
  workspace::AgentProgram script(AgentKind kind, const std::string& name, const std::string& steps) {
    namespace t = vellumar::testing;
    return {t::place_fake_program(root() / "bin" / t::program_file_name(name), steps), "x", true, kind};
  }
};

TEST_F(ModelListTest, ClaudeRowsFollowThePlan) {
  auto free = script(AgentKind::Claude, "claude", "out Signed in\nout {\"subscriptionType\":\"Free\"}\n");
  EXPECT_EQ(list_agent_models(dirs(), free),
            (std::vector<ModelRow>{{"auto", "자동 — 문서는 Sonnet, 창 조작은 Sonnet", false, "유료 요금제"},
                                   {"opus", "Opus", false, "유료 요금제"},
                                   {"sonnet", "Sonnet", false, "유료 요금제"},
                                   {"haiku", "Haiku", false, "유료 요금제"}}));
  auto missing = list_agent_models(dirs(), {root() / "bin" / "none", "x", true, AgentKind::Claude});
  ASSERT_EQ(missing.size(), 4u);
  EXPECT_EQ(missing[0], (ModelRow{"auto", "자동 — 문서는 Opus, 창 조작은 Sonnet", true, ""}));
}

TEST_F(ModelListTest, CodexRowsComeFromItsModelCache) {
  auto codex = workspace::AgentProgram{root() / "bin" / "codex", "x", true, AgentKind::Codex};
  EXPECT_EQ(list_agent_models(dirs(), codex),
            (std::vector<ModelRow>{{"auto", "자동 — 문서는 기본 모델(추론 낮춤), 창 조작은 같은 모델", true, ""}}));
  write_file(home() / ".codex" / "models_cache.json",
             R"({"models":[{"slug":"gpt-a","display_name":"GPT A","visibility":"list"},
                 {"slug":"gpt-hidden","visibility":"hide"},{"slug":"bad name","visibility":"list"},
                 {"slug":"gpt-b","visibility":"list"},"x"]})");
  auto rows = list_agent_models(dirs(), codex);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (ModelRow{"gpt-a", "GPT A", true, ""}));
  EXPECT_EQ(rows[2], (ModelRow{"gpt-b", "gpt-b", true, ""}));
}

TEST_F(ModelListTest, TheIdeLauncherHasOnlyTheAutomaticRow) {
  auto ide = workspace::AgentProgram{root() / "bin" / "antigravity-ide", "x", false, AgentKind::Antigravity};
  EXPECT_EQ(list_agent_models(dirs(), ide),
            (std::vector<ModelRow>{{"auto", "자동 — 문서는 기본 모델, 창 조작은 Flash", true, ""}}));
  EXPECT_EQ(model_rows_json({{"a", "A", false, "n"}}),
            "[\n  {\n    \"id\": \"a\",\n    \"label\": \"A\",\n    \"available\": false,\n    \"note\": \"n\"\n  }\n]");
}

}  // namespace
}  // namespace vellumar::chat
