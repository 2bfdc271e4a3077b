// The teacher profile commands: the stored profile with the duty names, and a save that keeps
// what the window does not edit.
#include "app/workspace/profile_commands.h"

#include <gmock/gmock.h>

#include "app/workspace/chat_commands_test_support.h"
#include "core/workspace/school_info.h"

namespace vellumar::app {
namespace {
namespace fs = std::filesystem;
namespace ws = workspace;

class ProfileTest : public DailyTest {};

TEST_F(ProfileTest, GetWithoutSettingsGivesAnEmptyProfileAndTheDuties) {
  auto reply = me_get(Json::object(), ctx);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ((*reply)["me"].dump(),
            R"({"name":"","position":"","duties":[],"duty_file":"","kit_root":"","edition":"","account":""})");
  ASSERT_EQ((*reply)["duties"].size(), 16u);
  EXPECT_EQ((*reply)["duties"][0], "교무");
  EXPECT_EQ((*reply)["duties"][13], "독서·도서관");
  EXPECT_EQ((*reply)["duties"][15], "늘봄");
}

TEST_F(ProfileTest, SaveTakesOnlyTheEditedFields) {
  ws::Me stored{"옛 이름", "교사", {"담임"}, "업무.md", "/kit", "kit-gpt", "me@example.org"};
  ASSERT_TRUE(ws::profile_save(roaming(), stored).has_value());
  // As the settings pane sends it: no account, empty kit root and edition.
  Json sent{{"name", " 김 선생 "}, {"position", "부장"}, {"kit_root", ""}, {"edition", ""}};
  auto reply = me_save(Json{{"me", sent}}, ctx);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*reply, Json::array());  // no school file under that kit root
  ws::Me want{" 김 선생 ", "부장", {}, "", "/kit", "kit-gpt", "me@example.org"};
  EXPECT_EQ(ws::profile_load(roaming()), want);
  // As the first-run wizard sends it: the e-mail typed there is saved, an emptied one too.
  for (const char* account : {"other@x.org", ""}) {
    sent["account"] = account;
    ASSERT_TRUE(me_save(Json{{"me", sent}}, ctx).has_value());
    want.account = account;
    EXPECT_EQ(ws::profile_load(roaming()), want);
  }
  EXPECT_EQ(me_save(Json{{"me", "x"}}, ctx).error(),
            "명령 me_save 의 인자 me 를 읽지 못했습니다: 묶음(객체) 이(가) 와야 하는데 글 이(가) 왔습니다");
}

TEST_F(ProfileTest, SaveFillsTheWorkSessionSchoolFile) {
  fs::path session = make_work_folder();
  fs::path file = session / "공통" / std::string(ws::kSchoolInfoFile);
  testing::write_file(session / "공통" / "키트 판.txt", "kit\n");
  testing::write_file(file, "| 항목 | 값 | 출처 |\n|---|---|---|\n| 이름 |  |  |\n| 직위 | 교사 |  |\n");
  auto reply = me_save(Json{{"me", {{"name", "김 선생"}, {"position", "부장"}}}}, ctx);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  ASSERT_FALSE(reply->empty());
  EXPECT_EQ((*reply)[0], "이름");
  EXPECT_THAT(testing::read_file(file), ::testing::HasSubstr("김 선생"));
}

}  // namespace
}  // namespace vellumar::app
