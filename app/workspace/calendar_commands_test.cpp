#include "app/workspace/calendar_commands.h"

#include <gtest/gtest.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "core/board/academic_todos.h"
#include "core/board/board_action.h"
#include "core/school/calendar_cache.h"
#include "core/school/google_calendar.h"
#include "testsupport/system_texts.h"

namespace vellumar::app {
namespace {

using namespace std::chrono;
using testing::write_file;

constexpr year_month_day kToday = 2026y / March / 10d;
constexpr const char* kNoSchool = "설정 → 우리 학교에서 학교를 고르면 학사일정이 나옵니다.";

class CalendarRangeTest : public test::CalendarCommandTest {
 protected:
  void board(const Json& todos) {
    write_file(data() / "board.json",
               Json({{"sessions", Json::array()}, {"needs", Json::array()}, {"todos", todos},
                     {"briefs", Json::array()}, {"log", Json::array()}, {"rev", 1}, {"seq", 100}})
                   .dump());
  }
  void google_events(std::vector<school::Event> events) {
    school::Cache c;
    c.fetched_at = 1;
    c.events = std::move(events);
    write_file(data() / "google-cache.json", school::compact_json(school::google_cache_to_json(c)));
  }
  void ical_events(std::vector<school::Event> events) {
    school::Cache c;
    c.fetched_at = 1;
    c.events = std::move(events);
    write_file(data() / "ical-cache.json", school::compact_json(school::cache_to_json(c)));
  }
  Json merge(year_month_day from, year_month_day to, bool with_school = true) {
    return merge_calendar_items_at(data(), with_school ? std::optional(school()) : std::nullopt, from, to, kToday);
  }
  // "date time title source" per row, enough to see order and sources.
  static std::vector<std::string> rows(const Json& reply) {
    std::vector<std::string> out;
    for (const Json& r : reply["items"])
      out.push_back(r["date"].get<std::string>() + " " + (r["time"].is_null() ? "-" : r["time"].get<std::string>()) +
                    " " + r["title"].get<std::string>() + " " + r["source"].get<std::string>());
    return out;
  }
};

TEST(MatchKey, WhiteSpaceRunsBecomeOneSpace) {
  EXPECT_EQ(normalize_spaces("  중간\t\t고사 \u3000"), "중간 고사");
  EXPECT_EQ(normalize_spaces(""), "");
  EXPECT_EQ(match_key("2026-03-02", " 입학식 "), match_key("2026-03-02", "입학식"));
  EXPECT_NE(match_key("2026-03-02", "입학식"), match_key("2026-03-03", "입학식"));
}

TEST_F(CalendarRangeTest, NothingAnywhereGivesNoRowsAndTheNoSchoolNote) {
  Json reply = merge(2026y / March / 1d, 2026y / March / 31d, false);
  EXPECT_EQ(reply.dump(), Json({{"items", Json::array()}, {"school_name", nullptr}, {"school_error", kNoSchool}}).dump());
}

TEST_F(CalendarRangeTest, BoardRowsAreTakenByTheirTextsAndRange) {
  board(Json::array({
      {{"id", 1}, {"text", "상담"}, {"date", "2026-03-05"}, {"time", "08:00"}, {"doneAt", nullptr}, {"done", true}},
      {{"id", 2}, {"text", "끝난 일"}, {"date", "2026-03-05"}, {"doneAt", "2026-03-04T00:00:00.000Z"}},
      {{"id", 1.5}, {"text", "반쪽 번호"}, {"date", "2026-03-06"}, {"time", 7}},
      {{"id", 3}, {"text", "범위 밖"}, {"date", "2026-04-01"}},
      {{"id", 4}, {"text", 5}, {"date", "2026-03-05"}},
      {{"id", 5}, {"text", "날짜가 수"}, {"date", 20260305}},
      "todo 가 아닌 것",
  }));
  Json reply = merge(2026y / March / 5d, 2026y / March / 6d, false);
  ASSERT_EQ(reply["items"].size(), 3u);
  EXPECT_EQ(reply["items"][0].dump(),
            R"({"date":"2026-03-05","time":null,"title":"끝난 일","source":"mine","calendar":null,"id":2,"done":true,"school":false})");
  EXPECT_EQ(reply["items"][1].dump(),
            R"({"date":"2026-03-05","time":"08:00","title":"상담","source":"mine","calendar":null,"id":1,"done":false,"school":false})");
  EXPECT_EQ(reply["items"][2].dump(),
            R"({"date":"2026-03-06","time":null,"title":"반쪽 번호","source":"mine","calendar":null,"id":null,"done":false,"school":false})");
}

TEST_F(CalendarRangeTest, AcademicDaysMergeWithTheBoardByTheMatchKey) {
  school_days({{"20260302", "입학식"}, {"20260303", "진단평가"}});
  board(Json::array({
      {{"id", 7}, {"text", " 입학식  "}, {"date", "2026-03-02"}},
      {{"id", 8}, {"text", "사라진 학사일"}, {"date", "2026-03-04"}},
  }));
  ASSERT_TRUE(board::academic_added_save(data(), {{{8, std::nullopt}}}));  // as an older version kept it
  Json reply = merge(2026y / March / 2d, 2026y / March / 4d);
  EXPECT_EQ(rows(reply), (std::vector<std::string>{"2026-03-02 -  입학식   mine", "2026-03-03 - 진단평가 school",
                                                   "2026-03-04 - 사라진 학사일 mine"}));
  EXPECT_EQ(reply["items"][0]["school"], true);
  EXPECT_EQ(reply["items"][1].dump(),
            R"({"date":"2026-03-03","time":null,"title":"진단평가","source":"school","calendar":null,"id":null,"done":false,"school":true})");
  EXPECT_EQ(reply["items"][2]["school"], true);  // its id is in the added-ids file
  EXPECT_EQ(reply["school_name"], "별빛초등학교");
  EXPECT_TRUE(reply["school_error"].is_null());
}

TEST_F(CalendarRangeTest, FeedsAreDeduplicatedAndEverythingSorted) {
  school_days({{"20260305", "학부모 총회"}});
  board(Json::array({{{"id", 1}, {"text", "상담"}, {"date", "2026-03-05"}, {"time", "08:00"}}}));
  google_events({
      {"2026-03-02", "2026-03-06", true, "수련회", "학교"},
      {"2026-03-05T09:00", "2026-03-05T10:00", false, "회의", "학교"},
      {"2026-03-05T09:00", "2026-03-05T10:00", false, "회의", "학교"},
  });
  ical_events({
      {"2026-03-05", std::nullopt, true, "방과후", "동아리"},
      {"2026-03-05T09:00", std::nullopt, false, "회의", "동아리"},
      {"2026-03-07", std::nullopt, true, "범위 밖", "동아리"},
  });
  Json reply = merge(2026y / March / 1d, 2026y / March / 6d);
  EXPECT_EQ(rows(reply), (std::vector<std::string>{
                             "2026-03-02 - 수련회 google",
                             "2026-03-05 - 학부모 총회 school",
                             "2026-03-05 - 방과후 ical",
                             "2026-03-05 08:00 상담 mine",
                             "2026-03-05 09:00 회의 google",
                         }));
  EXPECT_EQ(reply["items"][0]["calendar"], "학교");
}

TEST_F(CalendarRangeTest, PastAcademicTodosAreClosedFirst) {
  auto id = board::apply_board_action(data(), board::Cmd{.cmd = "todo", .text = "개학식", .date = "2026-03-02"});
  ASSERT_TRUE(id && *id);
  ASSERT_TRUE(board::academic_added_save(data(), {{{**id, std::nullopt}}}));
  Json reply = merge(2026y / March / 2d, 2026y / March / 2d, false);
  ASSERT_EQ(reply["items"].size(), 1u);
  EXPECT_EQ(reply["items"][0]["done"], true);
  EXPECT_EQ(reply["items"][0]["school"], true);
}

TEST_F(CalendarRangeTest, MonthsThatCannotBeHadAreNamedInTheNote) {
  neis_status(500);
  Json reply = merge(2026y / March / 1d, 2026y / March / 31d);
  ASSERT_TRUE(reply["school_error"].is_string());
  EXPECT_TRUE(reply["school_error"].get<std::string>().starts_with("학사일정 일부를 받지 못했습니다("));
  EXPECT_EQ(reply["items"], Json::array());
}

TEST_F(CalendarRangeTest, TheCommandNeedsBothDatesInOrder) {
  struct Case {
    Json args;
    std::string message;
  } cases[] = {
      {{{"from", "2026-03-01"}}, "명령 calendar_range 의 인자 to 를 읽지 못했습니다: 값이 없습니다"},
      {{{"from", "2026-03-01"}, {"to", nullptr}},
       "명령 calendar_range 의 인자 to 를 읽지 못했습니다: 글 이(가) 와야 하는데 null 이(가) 왔습니다"},
      {{{"from", "2026-03-31"}, {"to", "2026-03-01"}}, "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저)."},
      {{{"from", "2026-3-1"}, {"to", "2026-03-31"}}, "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저)."},
  };
  for (const Case& c : cases) {
    auto reply = calendar_range(c.args, ctx);
    ASSERT_FALSE(reply) << c.args.dump();
    EXPECT_EQ(reply.error(), c.message);
  }
  auto one_day = calendar_range(Json{{"from", " 2026-03-02 "}, {"to", "2026-03-02"}}, ctx);
  ASSERT_TRUE(one_day) << one_day.error();
  EXPECT_EQ((*one_day)["school_error"], kNoSchool);
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_EQ(calendar_range(Json{{"from", "2026-03-01"}, {"to", "2026-03-02"}}, ctx).error(),
            testing::no_user_dirs_text());
}

}  // namespace
}  // namespace vellumar::app
