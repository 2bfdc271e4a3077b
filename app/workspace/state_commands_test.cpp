#include "app/workspace/state_commands.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "core/board/academic_todos.h"
#include "core/board/board_action.h"
#include "core/school/academic.h"
#include "core/workspace/date_ymd.h"
#include "testsupport/system_texts.h"

namespace vellumar::app {
namespace {

using testing::read_file;

class StateTest : public test::CalendarCommandTest {
 protected:
  // A todo put on the board from the academic calendar for yesterday, still open.
  void yesterdays_academic_todo() {
    using namespace std::chrono;
    const auto yesterday = year_month_day(sys_days(school::local_today()) - days(1));
    auto id = board::apply_board_action(
        data(), board::Cmd{.cmd = "todo", .text = "학사일", .date = workspace::date_ymd(yesterday)});
    ASSERT_TRUE(id && *id);
    ASSERT_TRUE(board::academic_added_save(data(), {{{**id, std::nullopt}}}));
  }
};

TEST_F(StateTest, EveryMemberInOrderAndTheSameTextTwice) {
  auto first = state(Json::object(), ctx);
  ASSERT_TRUE(first) << first.error();
  std::vector<std::string> keys;
  for (auto& [k, v] : first->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"today", "drive", "sources", "board", "sessions", "routines",
                                            "school", "ical", "google"}));
  EXPECT_EQ((*first)["today"], workspace::date_ymd(school::local_today()));
  EXPECT_TRUE((*first)["drive"].is_null());
  EXPECT_TRUE((*first)["sources"].is_null());
  EXPECT_TRUE((*first)["school"].is_null());
  EXPECT_EQ(state(Json::object(), ctx)->dump(), first->dump());

  save_school();
  EXPECT_EQ(state(Json::object(), ctx).value()["school"]["name"], "별빛초등학교");
}

// A feed at the event cap: the window's poll asks for the days it shows and gets only the events
// that touch them; without a range the caches come whole, as the console shows them.
TEST_F(StateTest, ThePollGetsOnlyTheEventsOfTheDaysItShows) {
  Json events = Json::array();
  for (int i = 0; i < 100000; ++i) {
    const std::string day = fmt::format("2026-{:02}-{:02}", 1 + i / 28 % 12, 1 + i % 28);
    events.push_back({{"start", day + "T09:00"}, {"end", day + "T10:00"}, {"allDay", false},
                      {"title", fmt::format("일정 {}", i)}, {"calendar", "학교"}});
  }
  events.push_back({{"start", "2026-03-01"}, {"end", "2026-03-10"}, {"allDay", true}, {"title", "긴 행사"},
                    {"calendar", "학교"}});
  testing::write_file(data() / "ical-cache.json",
                      Json{{"fetchedAt", 1780000000}, {"calendars", Json::array()}, {"events", events}}.dump());
  testing::write_file(data() / "google-cache.json",
                      Json{{"fetchedAt", 1780000000}, {"calendars", Json::array()},
                           {"events", Json::array({{{"start", "2026-03-05T08:00"}, {"allDay", false}, {"title", "g"},
                                                    {"calendar", "c"}}})},
                           {"error", nullptr}}.dump());
  testing::write_file(vault() / "google" / "token", "{}");  // the Google cache shows once signed in
  Json shown = state(Json{{"from", "2026-03-05"}, {"to", "2026-03-05"}}, ctx).value();
  std::vector<std::string> starts;
  for (const Json& e : shown["ical"]["events"]) starts.push_back(e["start"].get<std::string>());
  // Of every 336 events the one on March 5th (298 in all), and the long event across it.
  EXPECT_EQ(starts.size(), 100000u / 336 + 1 + 1);
  EXPECT_EQ(starts.back(), "2026-03-01");
  for (std::size_t i = 0; i + 1 < starts.size(); ++i) EXPECT_EQ(starts[i], "2026-03-05T09:00");
  EXPECT_EQ(shown["google"]["events"].size(), 1u);
  EXPECT_EQ(shown["ical"]["fetchedAt"], 1780000000);

  EXPECT_EQ(state(Json{{"from", "2026-03-06"}, {"to", "2026-03-06"}}, ctx).value()["google"]["events"].size(), 0u);
  EXPECT_EQ(state(Json::object(), ctx).value()["ical"]["events"].size(), 100001u);
  EXPECT_EQ(state(Json{{"from", 5}}, ctx).error(),
            "명령 state 의 인자 from 를 읽지 못했습니다: 글 또는 null 이(가) 와야 하는데 수 이(가) 왔습니다");
}

TEST_F(StateTest, YesterdaysAcademicTodoShowsDoneAtOnce) {
  ASSERT_NO_FATAL_FAILURE(yesterdays_academic_todo());
  Json reply = state(Json::object(), ctx).value();
  ASSERT_EQ(reply["board"]["todos"].size(), 1u);
  EXPECT_FALSE(reply["board"]["todos"][0]["doneAt"].is_null());
}

TEST_F(StateTest, UnknownFoldersRejectAfterClosingPastTodos) {
  // The data folder named: without a home folder the default one would be the current folder's.
  set_env("VELLUMAR_DATA", data().string());
  ASSERT_NO_FATAL_FAILURE(yesterdays_academic_todo());
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_EQ(state(Json::object(), ctx).error(), testing::no_user_dirs_text());
  Json board = Json::parse(read_file(data() / "board.json"));
  EXPECT_TRUE(board["todos"][0]["doneAt"].is_string());
}

}  // namespace
}  // namespace vellumar::app
