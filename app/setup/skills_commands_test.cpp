#include <set>

#include <gtest/gtest.h>

#include "app/setup/test_context.h"

namespace vellumar::app::testing {
namespace {

using vellumar::testing::read_file;

class SkillsCommandsTest : public SetupCommandTest {
 protected:
  std::filesystem::path payload;
  const std::string kit_text = "---\nname: report\ndescription: 보고서 쓰기\n---\n키트 판\n";

  void SetUp() override {
    SetupCommandTest::SetUp();
    payload = make_payload(R"({"built": "2026-12-01", "items": {}})");
    write(payload / "kits" / "kit" / "skills" / "report" / "SKILL.md", kit_text);
    write(home() / ".claude.json", "{}");
  }
  std::filesystem::path installed() const { return home() / ".claude" / "skills" / "report" / "SKILL.md"; }
  std::vector<std::filesystem::path> backups() const {
    std::vector<std::filesystem::path> out;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(roaming() / "VELLUMAR", ec)) {
      if (entry.path().filename().string().starts_with("skills-backup-")) out.push_back(entry.path());
    }
    return out;
  }
};

TEST_F(SkillsCommandsTest, ListAndCheck) {
  auto list = call("skills_list");
  ASSERT_TRUE(list) << list.error();
  ASSERT_EQ(list->size(), 1u);
  EXPECT_EQ((*list)[0]["name"], "report");
  EXPECT_EQ((*list)[0]["desc"], "보고서 쓰기");
  EXPECT_EQ((*list)[0]["from"], "kit");

  auto check = call("skills_check");
  ASSERT_TRUE(check) << check.error();
  ASSERT_EQ(check->size(), 4u);
  const Json& code = (*check)[0];
  std::vector<std::string> keys;
  for (auto it = code.begin(); it != code.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ai", "label", "present", "place", "summary", "skills",
                                            "fixable"}));
  EXPECT_EQ(code["ai"], "claude-code");
  EXPECT_EQ(code["skills"][0]["state"], "missing");
}

TEST_F(SkillsCommandsTest, WithoutPayloadOnlyTheListWorks) {
  std::filesystem::remove_all(payload);
  EXPECT_TRUE(call("skills_list"));
  for (const auto& [name, args] :
       std::vector<std::pair<std::string, Json>>{{"skills_check", Json::object()},
                                                 {"skills_fix", Json{{"force", Json::array()}}},
                                                 {"skill_read", Json{{"ai", "claude-code"}, {"name", "report"}}},
                                                 {"skill_save", Json{{"ai", "claude-code"}, {"name", "report"}, {"text", "x"}}}}) {
    auto reply = call(name, args);
    ASSERT_FALSE(reply) << name;
    EXPECT_EQ(reply.error(), "설치본 꾸러미를 찾지 못했습니다") << name;
  }
}

TEST_F(SkillsCommandsTest, FixPlacesMissingKeepsMineUnlessForced) {
  auto first = call("skills_fix", Json{{"force", Json::array()}});
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, Json::array({"Claude Code · report · 놓음"}));
  EXPECT_EQ(read_file(installed()), kit_text);
  EXPECT_TRUE(backups().empty());
  EXPECT_EQ(*call("skills_fix", Json{{"force", Json::array()}}), Json::array({"고칠 것이 없습니다"}));

  write(installed(), "내가 고친 판\n");
  EXPECT_EQ(*call("skills_fix", Json{{"force", Json::array()}}), Json::array({"고칠 것이 없습니다"}));
  auto forced = call("skills_fix", Json{{"force", Json::array({Json::array({"claude-code", "report"})})}});
  ASSERT_TRUE(forced) << forced.error();
  ASSERT_EQ(forced->size(), 2u) << forced->dump();
  EXPECT_EQ((*forced)[0], "Claude Code · report · 키트 판으로 바꿈(고친 판 백업)");
  ASSERT_EQ(backups().size(), 1u);
  EXPECT_EQ((*forced)[1], "백업: " + backups()[0].string());
  EXPECT_EQ(read_file(backups()[0] / "claude-code" / "report" / "SKILL.md"), "내가 고친 판\n");
  EXPECT_EQ(read_file(installed()), kit_text);
}

TEST_F(SkillsCommandsTest, ForceMustBePairsOfTexts) {
  for (const Json& force : {Json("x"), Json::array({Json::array({"claude-code"})}),
                            Json::array({Json::array({"claude-code", 1})}),
                            Json::array({Json::array({"a", "b", "c"})})}) {
    auto reply = call("skills_fix", Json{{"force", force}});
    ASSERT_FALSE(reply) << force.dump();
    EXPECT_TRUE(reply.error().starts_with("명령 ")) << reply.error();
  }
  EXPECT_FALSE(std::filesystem::exists(installed()));
}

TEST_F(SkillsCommandsTest, ReadFromKitThenSaveMakesItMine) {
  const Json who = {{"ai", "claude-code"}, {"name", "report"}};
  auto read = call("skill_read", who);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->dump(), Json({{"path", installed().string()}, {"text", kit_text}, {"from_kit", true}}).dump());

  write(installed(), "\xFF\xFE broken");
  EXPECT_EQ((*call("skill_read", who))["from_kit"], true) << "a file that is not UTF-8 does not read";
  std::filesystem::remove(installed());
  std::filesystem::create_directories(installed());
  EXPECT_EQ((*call("skill_read", who))["from_kit"], true) << "a folder does not read";
  std::filesystem::remove(installed());

  Json save = who;
  save["text"] = "첫 고침";
  auto saved = call("skill_save", save);
  ASSERT_TRUE(saved) << saved.error();
  EXPECT_EQ(*saved, installed().string());
  EXPECT_TRUE(backups().empty()) << "nothing was there to keep";
  EXPECT_EQ((*call("skill_read", who))["from_kit"], false);
  EXPECT_NE(read_file(roaming() / "VELLUMAR" / "skill-prefs.json").find("\"claude-code/report\": \"mine\""),
            std::string::npos);

  save["text"] = std::string(400000, 'a');
  ASSERT_TRUE(call("skill_save", save));
  ASSERT_EQ(backups().size(), 1u);
  EXPECT_EQ(read_file(backups()[0] / "claude-code" / "report" / "SKILL.md"), "첫 고침");

  for (const std::string& text : {std::string(" \n\t "), std::string(400001, 'a')}) {
    save["text"] = text;
    auto refused = call("skill_save", save);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "비었거나 너무 긴 글은 저장하지 않습니다");
  }
  auto bad = call("skill_read", Json{{"ai", "claude-code"}, {"name", "../x"}});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "스킬 이름이 올바르지 않습니다");
  auto pref = call("skill_pref", Json{{"ai", "claude-code"}, {"name", "report"}, {"pref", "yours"}});
  ASSERT_FALSE(pref);
  EXPECT_EQ(pref.error(), "고를 수 없는 값입니다");
  EXPECT_TRUE(call("skill_pref", Json{{"ai", "claude-code"}, {"name", "report"}, {"pref", "default"}}));
}

// Saves in quick succession (one stamp for the backup folder) each keep the copy they replace.
TEST_F(SkillsCommandsTest, SavesInOneSecondKeepEveryCopy) {
  Json save = {{"ai", "claude-code"}, {"name", "report"}};
  for (const char* text : {"v1", "v2", "v3", "v4"}) {
    save["text"] = text;
    ASSERT_TRUE(call("skill_save", save));
  }
  std::multiset<std::string> kept;
  for (const auto& folder : backups())
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
      if (entry.path().filename() == "SKILL.md") kept.insert(read_file(entry.path()));
  EXPECT_EQ(kept, (std::multiset<std::string>{"v1", "v2", "v3"}));
  EXPECT_EQ(read_file(installed()), "v4");
}

}  // namespace
}  // namespace vellumar::app::testing
