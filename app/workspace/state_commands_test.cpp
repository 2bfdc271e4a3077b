#include "app/workspace/state_commands.h"

#include <gtest/gtest.h>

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
