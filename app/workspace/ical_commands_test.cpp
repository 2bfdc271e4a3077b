#include "app/workspace/ical_commands.h"

#include <gtest/gtest.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "core/school/calendar_cache.h"
#include "core/workspace/settings.h"
#include "core/workspace/vault.h"
#include "testsupport/system_texts.h"

namespace vellumar::app {
namespace {

const char* kFeed =
    "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\nSUMMARY:먼 날\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nDTSTART:20300102T090000\r\nSUMMARY:회의\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";

class IcalCommandsTest : public test::CalendarCommandTest {
 protected:
  void SetUp() override {
    CalendarCommandTest::SetUp();
    feeds_.server().Get("/feed.ics", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kFeed, "text/calendar");
    });
    feeds_.server().Get("/gone", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    feeds_.start();
  }
  // Straight into the vault: the add command takes only https addresses.
  void subscribe(const std::string& name, const std::string& path) {
    ASSERT_TRUE(workspace::vault_set("ical/" + name, feeds_.url(path)));
    auto names = workspace::calendar_names(roaming());
    names.push_back(name);
    ASSERT_TRUE(workspace::settings_put(roaming(), "calendars", Json(names)));
  }
  testing::LoopbackServer feeds_;
};

TEST_F(IcalCommandsTest, ListOfNothingHasEmptyRowsAndNoFetchTime) {
  auto reply = calendar_list(Json::object(), ctx);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(reply->dump(), R"({"names":[],"status":[],"fetchedAt":null})");
}

TEST_F(IcalCommandsTest, RefreshCountsEventsAndListShowsEachFeedsRow) {
  subscribe("학년", "/feed.ics");
  subscribe("동아리", "/gone");
  auto count = calendar_refresh(Json{{"force", true}}, ctx);
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 2);
  const std::size_t fetched = feeds_.requests().size();

  // Unforced, right after a refresh: the same count without a fetch.
  EXPECT_EQ(calendar_refresh(Json{{"force", false}}, ctx).value(), 2);
  EXPECT_EQ(feeds_.requests().size(), fetched);

  auto list = calendar_list(Json::object(), ctx).value();
  EXPECT_EQ(list["names"].dump(), R"(["학년","동아리"])");
  ASSERT_EQ(list["status"].size(), 2u);
  std::map<std::string, Json> rows;
  for (const Json& row : list["status"]) rows[row["name"].get<std::string>()] = row;
  EXPECT_EQ(rows["학년"].dump(), R"({"name":"학년","ok":true,"count":2})");
  EXPECT_EQ(rows["동아리"]["ok"], false);
  EXPECT_TRUE(rows["동아리"]["error"].is_string());
  EXPECT_TRUE(list["fetchedAt"].is_number_integer());
}

TEST_F(IcalCommandsTest, AddTrimsTheNameTurnsWebcalIntoHttpsAndKeepsOneEntry) {
  // A loopback port that nothing listens on: the refresh after the add fails quickly.
  ASSERT_TRUE(calendar_add(Json{{"name", "  학년 "}, {"url", "webcal://127.0.0.1:1/a.ics"}}, ctx));
  EXPECT_EQ(workspace::vault_get("ical/학년"), "https://127.0.0.1:1/a.ics");
  ASSERT_TRUE(calendar_add(Json{{"name", "학년"}, {"url", "https://127.0.0.1:1/b.ics"}}, ctx));
  EXPECT_EQ(workspace::vault_get("ical/학년"), "https://127.0.0.1:1/b.ics");
  EXPECT_EQ(workspace::calendar_names(roaming()), std::vector<std::string>{"학년"});
  // The refresh ran: its failed row is in the cache.
  auto list = calendar_list(Json::object(), ctx).value();
  ASSERT_EQ(list["status"].size(), 1u);
  EXPECT_EQ(list["status"][0]["ok"], false);
}

TEST_F(IcalCommandsTest, AddRefusals) {
  struct Case {
    Json args;
    std::string message;
  } cases[] = {
      {{{"name", "  "}, {"url", "ftp://x"}}, "캘린더 이름을 적어 주세요."},
      {{{"name", "a"}, {"url", "http://127.0.0.1:1/a.ics"}}, "https:// 로 시작하는 iCal 주소를 넣어 주세요."},
      {{{"name", "a"}}, "명령 calendar_add 의 인자 url 를 읽지 못했습니다: 값이 없습니다"},
      {{{"name", 3}, {"url", "https://x"}},
       "명령 calendar_add 의 인자 name 를 읽지 못했습니다: 글 이(가) 와야 하는데 수 이(가) 왔습니다"},
  };
  for (const Case& c : cases) {
    auto reply = calendar_add(c.args, ctx);
    ASSERT_FALSE(reply) << c.args.dump();
    EXPECT_EQ(reply.error(), c.message);
  }
  EXPECT_TRUE(workspace::calendar_names(roaming()).empty());
}

TEST_F(IcalCommandsTest, RemoveMatchesTheNameExactlyAndLeavesTheCacheAlone) {
  subscribe("학년", "/feed.ics");
  subscribe("동아리", "/feed.ics");
  ASSERT_TRUE(calendar_refresh(Json{{"force", true}}, ctx));

  // With spaces around it the name matches nothing: settings and vault keep it.
  ASSERT_TRUE(calendar_remove(Json{{"name", " 학년 "}}, ctx));
  EXPECT_EQ(workspace::calendar_names(roaming()), (std::vector<std::string>{"학년", "동아리"}));
  EXPECT_TRUE(workspace::vault_has("ical/학년"));

  auto removed = calendar_remove(Json{{"name", "학년"}}, ctx);
  ASSERT_TRUE(removed) << removed.error();
  EXPECT_TRUE(removed->is_null());
  EXPECT_EQ(workspace::calendar_names(roaming()), std::vector<std::string>{"동아리"});
  EXPECT_FALSE(workspace::vault_has("ical/학년"));
  auto list = calendar_list(Json::object(), ctx).value();
  EXPECT_EQ(list["names"].dump(), R"(["동아리"])");
  EXPECT_EQ(list["status"].size(), 2u);  // the removed feed's row stays until the next refresh
}

TEST_F(IcalCommandsTest, EveryCommandNeedsTheUserFolders) {
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_EQ(calendar_list(Json::object(), ctx).error(), testing::no_user_dirs_text());
  EXPECT_EQ(calendar_refresh(Json{{"force", false}}, ctx).error(), testing::no_user_dirs_text());
  EXPECT_EQ(calendar_remove(Json{{"name", "a"}}, ctx).error(), testing::no_user_dirs_text());
}

}  // namespace
}  // namespace vellumar::app
