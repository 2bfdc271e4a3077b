// The model and limit commands: the agent is checked and found before anything runs.
#include "app/workspace/model_commands.h"

#include <gmock/gmock.h>

#include "app/workspace/chat_commands_test_support.h"

namespace vellumar::app {
namespace {

class ModelTest : public DailyTest {};

TEST_F(ModelTest, UnknownOrMissingAgentsAreRefused) {
  for (auto* body : {&chat_models, &chat_limits}) {
    EXPECT_EQ((*body)(Json{{"ai", "gemini"}}, ctx).error(), "모르는 AI");
    EXPECT_EQ((*body)(Json{{"ai", "codex"}}, ctx).error(), "Codex (GPT) 를 이 PC 에서 찾지 못했습니다");
  }
}

TEST_F(ModelTest, ModelRowsOfAnAgent) {
  place_agent("claude", "#!/bin/sh\necho 'Logged in {\"authMethod\":\"console\"} done'\n");
  auto rows = chat_models(Json{{"ai", "claude"}}, ctx);
  ASSERT_TRUE(rows.has_value()) << rows.error();
  ASSERT_EQ(rows->size(), 4u);
  EXPECT_EQ((*rows)[0].dump(), R"({"id":"auto","label":"자동 — 문서는 Opus, 창 조작은 Sonnet","available":true,"note":""})");
  place_agent("codex", "#!/bin/sh\n");
  EXPECT_EQ(chat_models(Json{{"ai", "codex"}}, ctx)->dump(),
            R"([{"id":"auto","label":"자동 — 문서는 기본 모델(추론 낮춤), 창 조작은 같은 모델","available":true,"note":""}])");
}

TEST_F(ModelTest, LimitsKeepTheirKeys) {
  place_agent("codex", "#!/bin/sh\nexit 1\n");
  auto limits = chat_limits(Json{{"ai", "codex"}}, ctx);
  ASSERT_TRUE(limits.has_value()) << limits.error();
  ASSERT_TRUE(limits->contains("bars"));
  ASSERT_TRUE(limits->contains("note"));
}

}  // namespace
}  // namespace vellumar::app
