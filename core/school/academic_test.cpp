/*
 * Checks month fetching, cache ageing, range assembly, default ranges and event rows against
 * expected values. The AcademicTest cases set an NEIS reply through the fixture, plant or age
 * cache files in its data folder, and then count the recorded requests to tell a cache hit from a
 * fetch. `today` is passed in as a fixed date, but file ages are measured against the real clock,
 * so a case that needs an old file has to set its write time back.
 */
#include "core/school/academic.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/neis_test_fixture.h"

namespace vellumar::school {
namespace {

namespace fs = std::filesystem;
namespace chr = std::chrono;
using testing::read_file;
using testing::write_file;

constexpr chr::year_month_day ymd(int y, unsigned m, unsigned d) {
  return chr::year(y) / chr::month(m) / chr::day(d);
}

class AcademicTest : public NeisTest {
 protected:
  // Moves the write time back from the file clock's present, the same clock academic_days measures
  // with, so no test has to wait for a file to expire.
  void age(const fs::path& file, chr::seconds by) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - by);
  }
};

// The dashed date comes first because dates sort as text and '-' is below the digits. 상담주간 stays
// twice since its dates differ, and 20250401 belongs to the list because the window is the first
// plus 31 days.
TEST_F(AcademicTest, MonthFetchSortsFiltersAndCaches) {
  answer("SchoolSchedule", testdata_file("schedule_march.json"));
  auto days = academic_month(data(), school(), ymd(2025, 3, 1));
  ASSERT_TRUE(days) << days.error();
  EXPECT_EQ(*days, (std::vector<AcademicDay>{{"2025-03-05", "틀린 날짜"},
                                             {"20250302", "개학식"},
                                             {"20250304", "입학식"},
                                             {"20250320", "상담주간"},
                                             {"20250321", "상담주간"},
                                             {"20250401", "만우절"}}));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].target,
            "/hub/SchoolSchedule?Type=json&pSize=100&ATPT_OFCDC_SC_CODE=J10&SD_SCHUL_CODE=7530000"
            "&AA_FROM_YMD=20250301&AA_TO_YMD=20250401");
  fs::path file = data() / "학교 DB" / "학사일정 20250301.json";
  // Pins the file format: two-space indentation, "date" before "name", and no newline at the end.
  EXPECT_TRUE(read_file(file).starts_with("[\n  {\n    \"date\": \"2025-03-05\",\n    \"name\": \"틀린 날짜\"\n  },"));
  EXPECT_FALSE(read_file(file).ends_with("\n"));
  // The cache answers the next time, whatever its age.
  age(file, chr::hours(24 * 400));
  // The request count stays at one although the file is 400 days old, as academic_month itself
  // does not look at age.
  ASSERT_TRUE(academic_month(data(), school(), ymd(2025, 3, 1)));
  EXPECT_EQ(requests().size(), 1u);
}

// A reply without data is a success, not a failure: it is stored as "[]" and read back as a month
// with no days.
TEST_F(AcademicTest, NoDataMonthIsCachedEmpty) {
  answer("SchoolSchedule", testdata_file("no_data.json"));
  auto days = academic_month(data(), school(), ymd(2024, 5, 1));
  ASSERT_TRUE(days);
  EXPECT_TRUE(days->empty());
  EXPECT_EQ(read_file(data() / "학교 DB" / "학사일정 20240501.json"), "[]");
  // A past month is never renewed by the range reader.
  age(data() / "학교 DB" / "학사일정 20240501.json", chr::hours(72));
  // The window of May 2024 ends on 2024-06-01, before this `today`, so a file three days old is
  // still used and the count stays at the one request made above.
  auto range = academic_days(data(), school(), ymd(2024, 5, 1), ymd(2024, 5, 31), ymd(2025, 1, 1));
  EXPECT_TRUE(range.days.empty());
  EXPECT_FALSE(range.note);
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(AcademicTest, MonthFailures) {
  struct Case {
    std::string body;
    int status;
    std::string error_start;
  };
  // Three ways to fail: an error code inside a reply with status 200, a body that is not JSON, and
  // an HTTP error status.
  const Case cases[] = {
      {R"({"RESULT":{"CODE":"ERROR-337"}})", 200, "ERROR-337"},
      {"<html>", 200, "답을 읽지 못했습니다("},
      {"{}", 500, "나이스 공개 자료를 받지 못했습니다("},
  };
  for (const auto& c : cases) {
    answer("SchoolSchedule", c.body, c.status);
    auto days = academic_month(data(), school(), ymd(2025, 3, 1));
    ASSERT_FALSE(days) << c.body;
    EXPECT_TRUE(days.error().starts_with(c.error_start)) << days.error();
    // Besides being the rule under test, this keeps the cases independent: a file left by one of
    // them would answer the next without a request.
    EXPECT_FALSE(fs::exists(data() / "학교 DB" / "학사일정 20250301.json"));
  }
}

// The request still starts at the first of the month, though the range starts on the 15th. 상담주간 on
// the 20th is kept because the end is included, and the one on the 21st falls away.
TEST_F(AcademicTest, RangeReadsOnlyItsMonthsAndTrims) {
  answer("SchoolSchedule", testdata_file("schedule_march.json"));
  auto range = academic_days(data(), school(), ymd(2025, 3, 15), ymd(2025, 3, 20), ymd(2025, 3, 16));
  EXPECT_EQ(range.days, (DayList{{ymd(2025, 3, 20), "상담주간"}}));
  EXPECT_FALSE(range.note);
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].params.find("AA_FROM_YMD")->second, "20250301");
}

TEST_F(AcademicTest, WindowOverlapIsNotRepeated) {
  // March's window reaches April 1; April gives that day too.
  write_file(data() / "학교 DB" / "학사일정 20250301.json",
             R"([{"date":"20250331","name":"끝"},{"date":"20250401","name":"만우절"}])");
  write_file(data() / "학교 DB" / "학사일정 20250401.json",
             R"([{"date":"20250401","name":"만우절"},{"date":"20250401","name":"가"}])");
  // Both windows end after this `today`, so both months count as current, but the files were
  // written a moment ago and are not renewed.
  auto range = academic_days(data(), school(), ymd(2025, 3, 1), ymd(2025, 4, 30), ymd(2024, 1, 1));
  // 만우절 on April 1 stands in both files and twice in April's, yet appears once. Equal dates are
  // ordered by name, which puts 가 before it.
  EXPECT_EQ(range.days, (DayList{{ymd(2025, 3, 31), "끝"}, {ymd(2025, 4, 1), "가"}, {ymd(2025, 4, 1), "만우절"}}));
  EXPECT_TRUE(requests().empty());
}

// Both files are made two days old, so only the position of their windows relative to `today`
// decides which one is fetched again.
TEST_F(AcademicTest, CurrentMonthsLiveADay) {
  fs::path jan = data() / "학교 DB" / "학사일정 20250101.json";
  fs::path feb = data() / "학교 DB" / "학사일정 20250201.json";
  write_file(jan, R"([{"date":"20250110","name":"방학"}])");
  write_file(feb, R"([{"date":"20250210","name":"옛날"}])");
  age(jan, chr::hours(48));
  age(feb, chr::hours(48));
  answer("SchoolSchedule", R"({"SchoolSchedule":[{"row":[{"AA_YMD":"20250212","EVENT_NM":"졸업식"}]}]})");
  // On 2025-03-02 February's window (to March 4) still counts as current; January's does not.
  auto range = academic_days(data(), school(), ymd(2025, 1, 1), ymd(2025, 2, 28), ymd(2025, 3, 2));
  // The renewed February replaces the old one entirely: 옛날 is gone, not merged with 졸업식.
  EXPECT_EQ(range.days, (DayList{{ymd(2025, 1, 10), "방학"}, {ymd(2025, 2, 12), "졸업식"}}));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].params.find("AA_FROM_YMD")->second, "20250201");
}

// March has an expired file to fall back on and April has none, so one failing service shows both
// outcomes: March still gives its day, April gives nothing, and the note names both.
TEST_F(AcademicTest, FailedRenewalKeepsTheOldMonth) {
  fs::path mar = data() / "학교 DB" / "학사일정 20250301.json";
  const std::string old = R"([{"date":"20250302","name":"개학식"}])";
  write_file(mar, old);
  age(mar, chr::hours(30));
  answer("SchoolSchedule", "{}", 502);
  auto range = academic_days(data(), school(), ymd(2025, 3, 1), ymd(2025, 4, 30), ymd(2025, 3, 10));
  EXPECT_EQ(range.days, (DayList{{ymd(2025, 3, 2), "개학식"}}));
  ASSERT_TRUE(range.note);
  EXPECT_THAT(*range.note, ::testing::StartsWith("학사일정 일부를 받지 못했습니다(2025. 3.: 나이스 공개 자료를 받지 못했습니다("));
  EXPECT_THAT(*range.note, ::testing::HasSubstr(", 2025. 4.: 나이스"));
  EXPECT_TRUE(range.note->ends_with(")"));
  ASSERT_TRUE(fs::exists(mar));
  // The planted text was compact and this one is indented, which shows that the file was removed
  // and written back from the parsed days, not left untouched.
  EXPECT_EQ(read_file(mar), "[\n  {\n    \"date\": \"20250302\",\n    \"name\": \"개학식\"\n  }\n]");
}

// Without a school the call returns before it looks at any month, with a note that tells the user
// where to choose one.
TEST_F(AcademicTest, NoSchoolNoFetch) {
  auto range = academic_days(data(), std::nullopt, ymd(2025, 3, 1), ymd(2025, 3, 31), ymd(2025, 3, 1));
  EXPECT_TRUE(range.days.empty());
  EXPECT_EQ(range.note, "설정 → 우리 학교에서 학교를 고르면 학사일정이 나옵니다.");
  EXPECT_TRUE(requests().empty());
}

TEST(ResolveDateRange, Cases) {
  using R = std::pair<chr::year_month_day, chr::year_month_day>;
  // January falls in the school year that began the previous March.
  EXPECT_EQ(resolve_date_range(std::nullopt, std::nullopt, ymd(2026, 1, 10)),
            (R{ymd(2025, 3, 1), ymd(2026, 2, 28)}));
  // The end lies in a leap year, so it is February 29. The next case has the same result from
  // March 1, the first day of the new school year.
  EXPECT_EQ(resolve_date_range(std::nullopt, std::nullopt, ymd(2027, 12, 31)),
            (R{ymd(2027, 3, 1), ymd(2028, 2, 29)}));
  EXPECT_EQ(resolve_date_range(std::nullopt, std::nullopt, ymd(2027, 3, 1)),
            (R{ymd(2027, 3, 1), ymd(2028, 2, 29)}));
  // Spaces around a date are trimmed, and a range of a single day is valid.
  EXPECT_EQ(resolve_date_range(" 2025-05-01 ", "2025-05-01", ymd(2026, 1, 1)),
            (R{ymd(2025, 5, 1), ymd(2025, 5, 1)}));
  // In turn: only one end given, a month 13, ends in reverse order, a trailing character, empty
  // texts that count as given, and a February 30. All give the same message.
  const std::pair<std::optional<std::string>, std::optional<std::string>> bad[] = {
      {"2025-05-01", std::nullopt}, {std::nullopt, "2025-05-01"}, {"2025-13-01", "2025-12-01"},
      {"2025-05-02", "2025-05-01"}, {"2025-05-01x", "2025-05-03"}, {"", ""}, {"2025-02-30", "2025-03-01"}};
  for (const auto& [from, to] : bad) {
    auto r = resolve_date_range(from, to, ymd(2026, 1, 1));
    ASSERT_FALSE(r) << from.value_or("-") << " " << to.value_or("-");
    EXPECT_EQ(r.error(), "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저).");
  }
}

TEST(ItemInRange, RowsOfEvents) {
  // Four of the seven give no row: "2025-05-0" is too short for a date, "2025-05-3가" would be cut
  // inside its last character at byte 10, and two start outside May.
  std::vector<Event> events = {
      {"2025-05-01", "2025-05-02", true, "체육대회", "학교"},
      {"2025-05-01T09:30", "2025-05-01T10:30", false, "회의", "업무"},
      {"2025-05-0", std::nullopt, false, "짧음", "a"},
      {"2025-04-30T23:00", std::nullopt, false, "전날", "a"},
      {"2025-05-31T08", std::nullopt, false, "시각 짧음", "a"},
      {"2025-05-3가", std::nullopt, false, "글자 중간", "a"},
      {"2025-06-01", std::nullopt, true, "다음 달", "a"},
  };
  auto rows = calendar_items_in_range(events, "2025-05-01", "2025-05-31", "ical");
  ASSERT_EQ(rows.size(), 3u);
  // The all-day event has no time, and the label passed in becomes the source. The id stays empty
  // and both flags false, since an event sets none of them.
  EXPECT_EQ(rows[0], (CalendarItem{std::nullopt, "2025-05-01", "체육대회", std::nullopt, "학교", "ical", false, false}));
  EXPECT_EQ(rows[1].time, "09:30");
  EXPECT_EQ(rows[2].title, "시각 짧음");
  EXPECT_FALSE(rows[2].time);
  // Compares the exact text, so it pins the key order and the null written for a missing id.
  EXPECT_EQ(calendar_item_to_json(rows[1]).dump(),
            R"({"date":"2025-05-01","time":"09:30","title":"회의","source":"ical","calendar":"업무","id":null,"done":false,"school":false})");
}

}  // namespace
}  // namespace vellumar::school
