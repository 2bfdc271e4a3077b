/*
 * Runs the shared command helpers against a temporary home, steering them through environment
 * variables, and compares the exact rejection texts. It also checks the model hint lines and the
 * JSON form of several records, where key order and nulls are part of the expected text.
 */
#include "app/shell/body_helpers.h"

#include <gtest/gtest.h>

#include "app/shell/records_json.h"
#include "testsupport/system_texts.h"
#include "testsupport/temp_home.h"

namespace vellumar::app {
namespace {

class Helpers : public testing::TempHomeTest {};

TEST_F(Helpers, UserFoldersAreResolvedOnEveryCall) {
  auto dirs = require_user_dirs();
  ASSERT_TRUE(dirs) << dirs.error();
  EXPECT_EQ(dirs->home, home());
  // Both variables have to go before the folders count as unknown. A result remembered from the
  // first call would make the next checks fail.
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_EQ(require_user_dirs().error(), testing::no_user_dirs_text());
  EXPECT_EQ(open_skills_context().error(), testing::no_user_dirs_text());
}

// The first half points at a folder that doesn't exist, the second at one holding a payload.json.
// No kits folder is created, since its path is only joined on and not checked.
TEST_F(Helpers, SkillsNeedThePayloadFolder) {
  set_env("VELLUMAR_PAYLOAD", (root() / "no-payload").string());
  EXPECT_EQ(open_skills_context().error(), "설치본 꾸러미를 찾지 못했습니다");
  testing::write_file(root() / "payload" / "payload.json", "{}");
  set_env("VELLUMAR_PAYLOAD", (root() / "payload").string());
  auto ctx = open_skills_context();
  ASSERT_TRUE(ctx) << ctx.error();
  EXPECT_EQ(ctx->kits, root() / "payload" / "kits");
  EXPECT_FALSE(ctx->session);
}

TEST_F(Helpers, AMissingAgentIsNamedByItsLabel) {
  // An empty search path and chat folder keep programs installed on the test machine from being
  // found.
  set_env("PATH", (root() / "empty").string());
  set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "empty").string());
  auto dirs = require_user_dirs();
  ASSERT_TRUE(dirs);
  EXPECT_EQ(find_agent_cli(*dirs, workspace::AgentKind::Antigravity).error(),
            "Antigravity (제미나이) 를 이 PC 에서 찾지 못했습니다");
  EXPECT_EQ(find_agent_cli(*dirs, workspace::AgentKind::Codex).error(),
            "Codex (GPT) 를 이 PC 에서 찾지 못했습니다");
}

// Lines follow the order of names, not of models, and the unrequested entry gives none. A model of
// 80 characters passes and one of 81 doesn't; outer blanks are trimmed, but a blank or slash
// inside makes the name invalid.
TEST(SubModelLines, FollowTheCallersNamesAndSkipBadModels) {
  Json models = {{"검색", "  haiku-4  "}, {"작성", "opus"}, {"길다", std::string(81, 'a')},
                 {"빈값", ""},          {"공백", "a b"},   {"빗금", "a/b"},
                 {"수", 3},             {"여든", std::string(80, 'b')}, {"안씀", "opus"}};
  std::vector<std::string_view> names = {"작성", "없음", "길다", "빈값", "공백", "빗금", "수", "검색", "여든"};
  SubModelLines lines(names, models);
  std::vector<std::string> got;
  while (auto line = lines.next_sub_model_line()) got.push_back(*line);
  EXPECT_EQ(got, (std::vector<std::string>{"작성 \u2192 opus", "검색 \u2192 haiku-4",
                                           "여든 \u2192 " + std::string(80, 'b')}));
  // Kept in a variable because SubModelLines stores a reference. With an array instead of an
  // object every name is skipped.
  Json not_a_map = Json::array();
  SubModelLines none(names, not_a_map);
  EXPECT_FALSE(none.next_sub_model_line());
}

// Comparing the dumped text checks key order as well as values. An absent year or key address must
// show up as null rather than be left out.
TEST(RecordsJson, KeysInOrderAndNullsWhereAbsent) {
  workspace::School school;
  school.name = "해남동초";
  EXPECT_EQ(school_json(school).dump(),
            R"({"office_code":"","office":"","district":"","code":"","name":"해남동초","kind":"",)"
            R"("address":"","tel":"","fax":"","homepage":"","zip":"","founded":"","found_kind":"",)"
            R"("classes":[],"classes_year":null})");
  EXPECT_EQ(ref_json({"1", "자료", "n", "u", "", "웹"}).dump(),
            R"({"id":"1","group":"자료","name":"n","url":"u","note":"","kind":"웹"})");
  EXPECT_EQ(setup_step_json({"kit", "w", "ok", "t"}).dump(),
            R"({"stage":"kit","what":"w","status":"ok","text":"t"})");
  registry::ModuleSpec plain{"x", "엑스", "x", std::nullopt, std::nullopt};
  registry::ModuleSpec paged{"y", "와이", "y", "https://r", "https://key"};
  EXPECT_EQ(remote_row_json(plain, false).dump(), R"({"id":"x","label":"엑스","keyUrl":null,"hasToken":false})");
  EXPECT_EQ(remote_row_json(paged, true).dump(), R"({"id":"y","label":"와이","keyUrl":"https://key","hasToken":true})");
  EXPECT_EQ(*path_json("/가/b"), Json("/가/b"));
  // The byte 0xff can't occur in UTF-8, so the path is rejected instead of being put into a JSON
  // string.
  EXPECT_EQ(path_json(std::string("/a\xff")).error(), "path contains invalid UTF-8 characters");
}

}  // namespace
}  // namespace vellumar::app
