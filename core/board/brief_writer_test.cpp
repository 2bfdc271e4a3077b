#include "core/board/brief_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/board/board_file.h"
#include "testsupport/temp_home.h"

namespace vellumar::board {
namespace {
using json = nlohmann::ordered_json;
using testing::read_file;

BriefInput fixture_input() {
  BriefInput in;
  Sources& s = in.sources;
  s.today = "2026-03-09";
  s.school.ok = true;
  s.school.semesters = {{"1학기", std::nullopt, "2026-03-02", "2026-07-20"}};
  s.school.vacations = {{std::nullopt, "여름방학", "2026-07-21", "2026-08-16"}};
  s.school.holidays = {{"2026-03-10", "개교기념일(휴업)"}};
  s.school.events = {{"2026-03-09", "입학식"}, {"2026-03-16", "학부모 총회"}};
  s.status =
      SchoolStatus{"1학기", 2, 88, DateRange{std::nullopt, "여름방학", "2026-07-21", "2026-08-16"}};
  s.pending.ok = true;
  s.pending.deadlines = {
      {"3. 9.(월) ~ 3. 11.(수)", "2026-03-09", "2026-03-11", true, "가정통신문 회수", "담임",
       "진행"},
      {"3. 12.(목)", "2026-03-12", "2026-03-12", false, "출결 마감", "", ""},
      {"3. 16.(월) ~ 3. 20.(금)", "2026-03-16", "2026-03-20", true, "상담 주간", "상담", ""},
      {"3. 5.(목)", "2026-03-05", "2026-03-05", false, "지난 마감", "", "끝남"},
  };
  s.calendar = JsonValue(json::parse(R"({"ok":true,"events":[
      {"start":"2026-03-09T09:00","title":"교직원 회의","allDay":false,"calendar":"학교"},
      {"start":"2026-03-10","title":"종일 행사","allDay":true},
      {"title":"날짜 없는 것"}]})"));
  in.google_events = {{"2026-03-09T09:00", "2026-03-09T10:00", false, "교직원 회의", "내 캘린더"},
                      {"2026-03-10T14:30", std::nullopt, false, "연수", "내 캘린더"}};
  in.ical_events = {{"2026-03-17", "2026-03-18", true, "방과후 시작", "학교 iCal"}};
  in.ical_count = 1;
  in.google_count = 2;
  in.board = JsonValue(json::parse(R"({"todos":[
      {"id":1,"text":"보고서","date":"2026-03-06","time":null,"doneAt":null},
      {"id":2,"text":"회의 준비","date":"2026-03-09","time":"08:30","doneAt":null},
      {"id":3,"text":"내일 할 일","date":"2026-03-10","time":null,"doneAt":null},
      {"id":4,"text":"끝낸 일","date":"2026-03-09","time":null,"doneAt":"2026-03-08T01:00:00.000Z"},
      {"id":5,"text":"날짜 없음","date":null,"time":null,"doneAt":null}],
    "needs":[
      {"id":6,"session":"정보","text":"양식 확인","due":"2026-03-11","doneAt":null},
      {"id":7,"session":"담임","text":"명렬표","due":null,"doneAt":null},
      {"id":8,"session":"담임","text":"끝난 것","due":"2026-03-09","doneAt":"x"}]})"));
  ClaudeSession waiting;
  waiting.title = "보고서 작성";
  waiting.waiting = true;
  ClaudeSession archived = waiting;
  archived.title = "보관한 것";
  archived.archived = true;
  ClaudeSession busy;
  busy.title = "일하는 중";
  in.sessions = {waiting, archived, busy};
  return in;
}

TEST(BriefWriter, LayoutsMatchTheirFixtures) {
  const BriefInput in = fixture_input();
  for (const char* kind : {"morning", "deadline", "week"}) {
    std::string expected = read_file(std::string(VELLUMAR_TESTDATA) + "/brief_" + kind + ".md");
    ASSERT_FALSE(expected.empty()) << kind;
    expected.pop_back();  // the fixture file ends with a line end; the brief does not
    EXPECT_EQ(write_brief(kind, in, "2026-03-09"), expected) << kind;
  }
  EXPECT_EQ(write_brief("note", in, "2026-03-09"), write_brief("week", in, "2026-03-09"));
}

TEST(BriefWriter, HeaderWithoutSchoolOrCalendars) {
  BriefInput in;
  in.sources.calendar = JsonValue(json::parse(R"({"ok":false,"events":[]})"));
  EXPECT_EQ(write_brief("morning", in, "2026-03-09")
                .substr(0, 200)
                .find("- 수업일: 학기 정보 없음(방학 중이거나 학사일정.md를 읽지 못함)\n"
                      "- 구글 캘린더: 연결 안 됨\n\n## 오늘 3. 9.(월)\n- 일정 없음\n"),
            0u);
  EXPECT_EQ(brief_semester_line(in, "2026-03-09", false)[1],
            "- 구글 캘린더: 연결 안 됨 → 캘린더 커넥터로 따로 확인");
  in.ical_count = 2;
  EXPECT_EQ(brief_semester_line(in, "2026-03-09")[1], "- 구글 캘린더: iCal 2개 연결됨");
  in.ical_count = 0;
  in.google_count = 1;
  EXPECT_EQ(brief_semester_line(in, "2026-03-09")[1], "- 구글 캘린더: 구글 1개 연결됨");
  in.google_count = 0;
  in.sources.calendar = JsonValue(json::parse(R"({"events":[{}]})"));
  EXPECT_EQ(brief_semester_line(in, "2026-03-09")[1],
            "- 구글 캘린더: 커넥터로 받아 둔 일정(calendar.json)");
}

TEST(BriefWriter, SmallHelpers) {
  EXPECT_EQ(day_distance_label("2026-03-09", "2026-03-12"), "D-3");
  EXPECT_EQ(day_distance_label("2026-03-09", "2026-03-06"), "D+3");
  EXPECT_EQ(day_distance_label("2026-03-09", "2026-03-09"), "오늘");
  EXPECT_EQ(day_distance_label("2026-03-09", "2026-02-30"), "오늘");
  EXPECT_EQ(short_date_label("2026-03-02"), "3. 2.(월)");
  EXPECT_EQ(short_date_label("2027-02-30"), "2027-02-30");
  EXPECT_THAT(brief_section("제목", {}, "없음"), ::testing::ElementsAre("## 제목", "- 없음", ""));
  EXPECT_THAT(brief_section("제목", {"a", "b", "c"}, "없음"),
              ::testing::ElementsAre("## 제목 (3)", "a", "b", "c", ""));
  EXPECT_EQ(
      need_line(json::parse(R"({"text":"t","session":"s","due":"2026-03-10"})"), "2026-03-09"),
      "- #null t (s · D-1)");
}

TEST(BriefWriter, KindWordsOfTheBriefCommands) {
  EXPECT_EQ(brief_layout(" 다음\u3000주 ")->word, "week");
  EXPECT_EQ(brief_layout("아침")->title, "아침 브리핑");
  EXPECT_EQ(brief_layout("deadline")->title, "마감 점검");
  for (const char* word : {"note", "기타", "Morning", "다음", ""}) EXPECT_FALSE(brief_layout(word)) << word;
}

TEST(BriefWriter, MergedCalendarOrder) {
  using school::CalendarItem;
  auto item = [](std::string date, std::optional<std::string> time, std::string source) {
    CalendarItem c;
    c.date = std::move(date);
    c.time = std::move(time);
    c.source = std::move(source);
    return c;
  };
  EXPECT_TRUE(calendar_item_before(item("2026-03-01", "09:00", "ical"),
                                   item("2026-03-02", std::nullopt, "school")));
  EXPECT_TRUE(calendar_item_before(item("2026-03-02", std::nullopt, "ical"),
                                   item("2026-03-02", "08:00", "school")));
  EXPECT_TRUE(calendar_item_before(item("2026-03-02", "08:00", "ical"),
                                   item("2026-03-02", "09:00", "school")));
  EXPECT_TRUE(calendar_item_before(item("2026-03-02", "08:00", "school"),
                                   item("2026-03-02", "08:00", "mine")));
  EXPECT_TRUE(calendar_item_before(item("2026-03-02", "08:00", "google"),
                                   item("2026-03-02", "08:00", "other")));
  EXPECT_FALSE(calendar_item_before(item("2026-03-02", "08:00", "mine"),
                                    item("2026-03-02", "08:00", "mine")));
}

}  // namespace
}  // namespace vellumar::board
