#include "core/registry/agent_files.h"

#include <gtest/gtest.h>

#include <toml++/toml.h>

#include "core/registry/kit_files.h"
#include "core/registry/kit_test_util.h"

namespace vellumar::registry {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;
using testutil::fixture;

class AgentFilesTest : public testing::TempHomeTest {
 protected:
  std::vector<AgentFileRow> place_all(const AgentModels& models = {}) {
    std::vector<AgentFileRow> rows;
    for (const auto& f : agent_files_plan(home(), models))
      rows.push_back(place_agent_file(f.path, f.content, f.what));
    return rows;
  }
};

TEST_F(AgentFilesTest, PlacedFilesAreByteExact) {
  for (const auto& row : place_all({std::nullopt, std::nullopt, "gpt-main", "gpt-light"})) {
    EXPECT_EQ(row.status, "ok") << row.what << row.text;
    EXPECT_TRUE(row.text.starts_with("깔림: ")) << row.text;
  }
  struct Case { fs::path placed; const char* expected; };
  const Case cases[] = {
      {home() / ".claude/agents/vellumar-hands.md", "agent-files/claude-vellumar-hands.md"},
      {home() / ".agents/plugins/vellumar/agents/vellumar-docs.md", "agent-files/agy-vellumar-docs.md"},
      {home() / ".agents/plugins/vellumar/rules/AGENTS.md", "agent-files/agy-rules.md"},
      {home() / ".agents/plugins/vellumar/plugin.json", "agent-files/plugin.json"},
      {home() / ".codex/agents/vellumar-docs.toml", "agent-files/codex-vellumar-docs.toml"},
  };
  for (const Case& c : cases) EXPECT_EQ(read_file(c.placed), read_file(fixture(c.expected))) << c.expected;
  EXPECT_EQ(testutil::tree_bytes(home()).size(), 6u + 6u + 2u + 6u);
  // No temporary file is left beside the placed ones.
  for (const auto& [rel, bytes] : testutil::tree_bytes(home()))
    EXPECT_EQ(rel.find("tmp-vellumar"), std::string::npos) << rel;
}

TEST_F(AgentFilesTest, RowsNameModelsAndDefaults) {
  auto plan = agent_files_plan(home(), {});
  ASSERT_EQ(plan.size(), 20u);
  EXPECT_EQ(plan[0].what, "Claude Code · 나이스 담당(sonnet)");
  EXPECT_EQ(plan[4].what, "Claude Code · 서류 작성 담당(opus)");
  EXPECT_EQ(plan[5].what, "Claude Code · 창 조작 담당(haiku)");
  EXPECT_EQ(plan[6].what, "Antigravity · 나이스 담당");
  EXPECT_EQ(plan[12].what, "Antigravity · 맡기기 규칙(글쓰기 gemini-4-neon-high · 나머지 gemini-4-hydrogen-low)");
  EXPECT_EQ(plan[13].what, "Antigravity · 플러그인");
  EXPECT_EQ(plan[14].path, home() / ".codex" / "agents" / "vellumar-neis.toml");
  EXPECT_EQ(plan[14].content.find("\nmodel = "), std::string::npos);
  auto chosen = agent_files_plan(home(), {"agy-big", "agy-small", "gpt-main", "gpt-light"});
  EXPECT_EQ(chosen[12].what, "Antigravity · 맡기기 규칙(글쓰기 agy-big · 나머지 agy-small)");
  EXPECT_NE(chosen[12].content.find("(서류 작성 담당) — **Model: agy-big**"), std::string::npos);
  EXPECT_NE(chosen[12].content.find("(나이스 담당) — **Model: agy-small**"), std::string::npos);
  EXPECT_EQ(chosen[18].what, "Codex · 서류 작성 담당(gpt-main)");
  EXPECT_EQ(chosen[19].what, "Codex · 창 조작 담당(gpt-light)");
  // The hands sub-agent may not write files in Antigravity.
  EXPECT_NE(plan[11].content.find("tools: [call_mcp_tool, view_file, list_dir, wait]\n"), std::string::npos);
}

TEST_F(AgentFilesTest, SecondRunKeepsAndWritesNothing) {
  place_all();
  fs::path probe = home() / ".codex/agents/vellumar-neis.toml";
  auto before = fs::last_write_time(probe);
  fs::remove(home() / ".claude/agents/vellumar-neis.md");
  auto rows = place_all();
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].status, i == 0 ? "ok" : "kept") << rows[i].what;
    if (i) { EXPECT_EQ(rows[i].text, "이미 같음"); }
  }
  EXPECT_EQ(fs::last_write_time(probe), before);
}

TEST_F(AgentFilesTest, TeacherFilesOfEveryKindAreNeverTouched) {
  auto plan = agent_files_plan(home(), {});
  const std::vector<fs::path> mine = {
      home() / ".claude/agents/vellumar-docs.md", home() / ".agents/plugins/vellumar/agents/vellumar-neis.md",
      home() / ".agents/plugins/vellumar/rules/AGENTS.md", home() / ".agents/plugins/vellumar/plugin.json",
      home() / ".codex/agents/vellumar-hands.toml"};
  for (const auto& p : mine) write_file(p, "선생님이 쓴 글\n");
  write_file(home() / ".claude/agents/vellumar-neis.md", std::string("\xFF\xFE") + std::string(kAgentFileMark));
  for (int run = 0; run < 2; ++run) {
    for (const auto& f : plan) {
      AgentFileRow row = place_agent_file(f.path, f.content, f.what);
      bool teachers = std::find(mine.begin(), mine.end(), f.path) != mine.end() ||
                      f.path == home() / ".claude/agents/vellumar-neis.md";
      if (!teachers) continue;
      EXPECT_EQ(row.status, "skip") << f.path;
      EXPECT_EQ(row.text, "선생님이 둔 같은 이름의 파일이 있어 그대로 둠: " + f.path.string());
    }
  }
  for (const auto& p : mine) EXPECT_EQ(read_file(p), "선생님이 쓴 글\n") << p;
}

TEST_F(AgentFilesTest, MarkedFileEditedIsReplacedAndFailureIsARow) {
  auto plan = agent_files_plan(home(), {});
  const auto& f = plan[4];
  write_file(f.path, f.content + "선생님이 덧붙임\n");
  AgentFileRow row = place_agent_file(f.path, f.content, f.what);
  EXPECT_EQ(row.status, "ok");
  EXPECT_EQ(read_file(f.path), f.content);

  write_file(home() / ".codex", "a file where the folder should be");
  AgentFileRow failed = place_agent_file(plan[14].path, plan[14].content, plan[14].what);
  EXPECT_EQ(failed.status, "fail");
  EXPECT_FALSE(failed.text.empty());
}

TEST(CodexAgentFile, ParsesStrictlyAndKeepsTheBodyExactly) {
  const SubAgent tricky{"vellumar-x", "시험 담당", "", "설명 \"따옴표\" \\ 역슬래시",
                        "너는 시험 담당이다.\n- C:\\Users\\선생님\\ 에 둔다.\n- 세 따옴표 \"\"\" 와 네 개 \"\"\"\" 끝\"", 1};
  for (const SubAgent* a : {&sub_agents()[0], &sub_agents()[4], &tricky}) {
    for (const auto& model : {std::optional<std::string>(), std::optional<std::string>("gpt-6.1-terra")}) {
      std::string text = codex_agent_file(*a, model);
      toml::table doc;
      try {
        doc = toml::parse(text);
      } catch (const toml::parse_error& e) {
        FAIL() << e.what() << "\n" << text;
      }
      EXPECT_EQ(doc["name"].value<std::string>(), std::string(a->id));
      EXPECT_EQ(doc["description"].value<std::string>(), std::string(a->description));
      // The line feed before the closing quotes belongs to the value.
      EXPECT_EQ(doc["developer_instructions"].value<std::string>(), sub_agent_body(*a) + "\n");
      EXPECT_EQ(doc["model"].value<std::string>(), model);
      EXPECT_EQ(doc["model_reasoning_effort"].value<std::string>(), a->tier == 0 ? "high" : "medium");
      EXPECT_TRUE(text.starts_with("# VELLUMAR 가 깐 파일. 고쳐 쓰시면 VELLUMAR 가 다시 덮지 않습니다.\n"));
    }
  }
}

TEST(SubAgentCatalogue, ShapeOfTheTexts) {
  const auto& all = sub_agents();
  const char* ids[] = {"vellumar-neis", "vellumar-edufine", "vellumar-portal", "vellumar-collect", "vellumar-docs", "vellumar-hands"};
  const int tiers[] = {1, 1, 1, 1, 0, 2};
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].id, ids[i]);
    EXPECT_EQ(all[i].tier, tiers[i]);
    std::string head = i == 5 ? "너는 업무 창을 다루는 손이다." : "너는 " + std::string(all[i].label) + "이다.";
    EXPECT_TRUE(std::string(all[i].prompt).starts_with(head + "\n- ")) << all[i].id;
    EXPECT_TRUE(std::string(all[i].description).ends_with("이 에이전트에게 맡긴다.")) << all[i].id;
  }
  EXPECT_TRUE(std::string(all[0].description).ends_with("나이스에서 알아 올 것은 이 에이전트에게 맡긴다."));
  EXPECT_TRUE(std::string(all[4].description).starts_with("서류 작성 담당(큰 모델)."));
  EXPECT_TRUE(std::string(all[5].description).starts_with("업무 창 조작 전용(빠른 모델)."));
  std::string rules(sub_agent_rules());
  EXPECT_EQ(std::count(rules.begin(), rules.end(), '\n'), 4);
  EXPECT_TRUE(rules.starts_with("- "));
  EXPECT_EQ(rules.find("\n- ", 0) != std::string::npos, true);
}

}  // namespace
}  // namespace vellumar::registry
