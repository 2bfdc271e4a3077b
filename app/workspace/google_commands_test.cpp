#include "app/workspace/google_commands.h"

#include <gtest/gtest.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "core/school/calendar_cache.h"
#include "core/school/google_calendar.h"
#include "core/school/google_client.h"
#include "core/school/google_fake_for_tests.h"
#include "core/workspace/settings.h"
#include "core/workspace/vault.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

std::int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

class GoogleCommandsTest : public test::CalendarCommandTest {
 protected:
  void SetUp() override {
    CalendarCommandTest::SetUp();
    set_env("VELLUMAR_TEST_GOOGLE", google.base());
  }
  void sign_in() {
    ASSERT_TRUE(school::google_client_import(school::test::installed_client_file()));
    ASSERT_TRUE(school::google_token_save(school::Token{"rt/1+x", "live", now_ms() + 600000, "t@s.kr", "선생"}));
  }
  void old_cache() {
    school::Cache c;
    c.fetched_at = 1;
    c.calendars = {R"({"id":"old","name":"옛 달력","on":true,"ok":true,"count":1})"};
    c.events = {school::Event{"2026-01-05", std::nullopt, true, "옛 일정", "옛 달력"}};
    write_file(data() / "google-cache.json", school::compact_json(school::google_cache_to_json(c)));
  }
  std::size_t calls(const std::string& prefix) {
    std::size_t n = 0;
    for (const auto& r : google.server().requests()) n += r.path.starts_with(prefix);
    return n;
  }
  school::test::FakeGoogle google;
};

TEST_F(GoogleCommandsTest, StatusWithoutATokenIgnoresAnOldCache) {
  old_cache();
  auto reply = google_status(Json::object(), ctx);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->dump(),
            R"({"hasClient":false,"signedIn":false,"email":null,"name":null,"fetchedAt":null,)"
            R"("calendars":[],"events":[],"error":null})");
}

TEST_F(GoogleCommandsTest, StatusWhenSignedInShowsTheAccountAndTheCache) {
  sign_in();
  old_cache();
  Json reply = google_status(Json::object(), ctx).value();
  EXPECT_EQ(reply["hasClient"], true);
  EXPECT_EQ(reply["signedIn"], true);
  EXPECT_EQ(reply["email"], "t@s.kr");
  EXPECT_EQ(reply["fetchedAt"], 1);
  EXPECT_EQ(reply["events"].size(), 1u);
}

TEST_F(GoogleCommandsTest, SetClientStoresAnInstalledClientAndRefusesOthers) {
  auto web = google_set_client(Json{{"text", school::test::installed_client_file("web")}}, ctx);
  ASSERT_FALSE(web);
  EXPECT_FALSE(workspace::vault_has("google/client"));
  EXPECT_FALSE(google_set_client(Json{{"text", 5}}, ctx));
  auto ok = google_set_client(Json{{"text", school::test::installed_client_file()}}, ctx);
  ASSERT_TRUE(ok) << ok.error();
  EXPECT_TRUE(ok->is_null());
  EXPECT_TRUE(workspace::vault_has("google/client"));
}

TEST_F(GoogleCommandsTest, ForcedRefreshRejectsWithTheCacheErrorUnforcedGivesTheCount) {
  sign_in();
  google.calendar_list = {500, "{}"};
  auto forced = google_refresh(Json{{"force", true}}, ctx);
  ASSERT_FALSE(forced);
  EXPECT_FALSE(forced.error().empty());

  old_cache();  // old enough to be refreshed again
  auto unforced = google_refresh(Json{{"force", false}}, ctx);
  ASSERT_TRUE(unforced) << unforced.error();
  EXPECT_TRUE(unforced->is_number_unsigned());
  EXPECT_TRUE(school::google_cache_load(data()).error.has_value());
}

TEST_F(GoogleCommandsTest, RefreshCountsTheCachedEvents) {
  sign_in();
  google.calendar_list = {200, R"({"items":[{"id":"c1","summary":"학교","primary":true}]})"};
  google.events = [](const std::string&, const std::string&) {
    return school::test::Reply{200, R"({"items":[{"summary":"회의","start":{"date":"2026-03-02"},"end":{"date":"2026-03-03"}}]})"};
  };
  auto count = google_refresh(Json{{"force", true}}, ctx);
  ASSERT_TRUE(count) << count.error();
  EXPECT_EQ(*count, 1);
}

TEST_F(GoogleCommandsTest, HidingKeepsOneCopyAndShowingRemovesEvery) {
  sign_in();
  ASSERT_TRUE(workspace::settings_put(roaming(), "googleHidden", Json{"a", "b", "a"}));
  ASSERT_TRUE(google_calendar(Json{{"id", "b"}, {"on", false}}, ctx));
  ASSERT_TRUE(google_calendar(Json{{"id", "b"}, {"on", false}}, ctx));
  EXPECT_EQ(workspace::settings_read(roaming())["googleHidden"].dump(), R"(["a","a","b"])");
  const std::size_t lists = calls("/calendar/v3/users/me/calendarList");
  EXPECT_GE(lists, 2u);  // each change fetched the calendars again
  ASSERT_TRUE(google_calendar(Json{{"id", "a"}, {"on", true}}, ctx));
  EXPECT_EQ(workspace::settings_read(roaming())["googleHidden"].dump(), R"(["b"])");
  EXPECT_EQ(google_calendar(Json{{"id", "a"}}, ctx).error(),
            "명령 google_calendar 의 인자 on 를 읽지 못했습니다: 값이 없습니다");
}

TEST_F(GoogleCommandsTest, LogoutDropsTheTokenAndTheCacheThenRevokes) {
  sign_in();
  old_cache();
  auto reply = google_logout(Json::object(), ctx);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_TRUE(reply->is_null());
  EXPECT_FALSE(workspace::vault_has("google/token"));
  EXPECT_FALSE(fs::exists(data() / "google-cache.json"));
  std::vector<std::string> revokes;
  for (const auto& r : google.server().requests())
    if (r.path == "/revoke") revokes.push_back(r.target);
  ASSERT_EQ(revokes.size(), 1u);
  EXPECT_EQ(revokes[0], "/revoke?token=rt%2F1%2Bx");
}

TEST_F(GoogleCommandsTest, LogoutWithoutATokenRevokesNothingAndAFailingRevokeIsIgnored) {
  old_cache();
  ASSERT_TRUE(google_logout(Json::object(), ctx));
  EXPECT_EQ(calls("/revoke"), 0u);
  EXPECT_FALSE(fs::exists(data() / "google-cache.json"));

  sign_in();
  google.revoke = {500, "{}"};
  EXPECT_TRUE(google_logout(Json::object(), ctx));
  EXPECT_FALSE(workspace::vault_has("google/token"));
}

TEST_F(GoogleCommandsTest, LoginNeedsAClientAndGivesUpAtItsLimit) {
  auto none = google_login(Json::object(), ctx);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "먼저 Google OAuth 클라이언트 JSON 을 넣어 주세요.");
  ASSERT_TRUE(school::google_client_import(school::test::installed_client_file()));
  auto late = google_login_within(1);
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), "10분 안에 로그인이 끝나지 않았습니다. 다시 눌러 주세요.");
  EXPECT_FALSE(workspace::vault_has("google/token"));
}

}  // namespace
}  // namespace vellumar::app
