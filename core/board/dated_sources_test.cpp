#include "core/board/dated_sources.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/board/md_sections.h"
#include "testsupport/json_text.h"
#include "testsupport/memory_bound.h"
#include "testsupport/temp_home.h"

namespace vellumar::board {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using namespace std::chrono;
using testing::write_file;

class DatedSourcesTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    drive_ = root() / "drive";
    fs::copy(fs::path(VELLUMAR_TESTDATA) / "drive", drive_, fs::copy_options::recursive);
    fs::create_directories(data());
  }
  json collect(year_month_day today) {
    return sources_to_json(collect_sources(source_paths(drive_), data(), today));
  }
  fs::path drive_;
};

TEST_F(DatedSourcesTest, SchoolCalendar) {
  json s = collect(2026y / March / 7d);
  json school = s["school"];
  EXPECT_EQ(school["ok"], true);
  EXPECT_EQ(school["semesters"].dump(),
            R"([{"name":"1학기","start":"2026-03-02","end":"2026-07-20"},)"
            R"({"name":"2학기","start":"2026-08-17","end":"2027-02-12"}])");
  EXPECT_EQ(school["vacations"].dump(),
            R"([{"title":"여름방학","start":"2026-07-21","end":"2026-08-16"},)"
            R"({"title":"겨울방학","start":"2026-12-29","end":"2027-01-02"}])");
  // Days listed with "·" are each a day off (in section 2 too, never the span between them),
  // each in the school year even when it comes before the one listed first; a range of
  // holidays takes every day of it.
  EXPECT_EQ(school["holidays"].dump(),
            R"([{"date":"2026-05-04","title":"재량휴업일"},)"
            R"({"date":"2026-06-05","title":"개교기념일·재량휴업일"},{"date":"2026-06-09","title":"개교기념일·재량휴업일"},)"
            R"({"date":"2026-06-01","title":"선거일"},)"
            R"({"date":"2026-06-03","title":"선거일"},{"date":"2026-05-05","title":"어린이날"},)"
            R"({"date":"2026-12-25","title":"성탄절·신정"},{"date":"2027-01-01","title":"성탄절·신정"},)"
            R"({"date":"2027-02-16","title":"설날"},{"date":"2027-02-17","title":"설날"},{"date":"2027-02-18","title":"설날"},)"
            R"({"date":"2026-10-09","title":"한글날·개천절"},{"date":"2026-10-03","title":"한글날·개천절"},)"
            R"({"date":"2026-09-24","title":"추석"},{"date":"2026-09-25","title":"추석"},{"date":"2026-09-26","title":"추석"},)"
            R"({"date":"2026-09-09","title":"깊은 제목은 그냥 줄"}])");  // a deeper heading is an
                                                                         // ordinary line
  EXPECT_EQ(school["events"].dump(), R"([{"date":"2026-03-02","title":"입학식"}])");
  EXPECT_EQ(s["status"].dump(),
            R"({"semester":"1학기","week":1,"schoolDaysLeft":90,)"
            R"("nextVacation":{"title":"여름방학","start":"2026-07-21","end":"2026-08-16"}})");
}

TEST_F(DatedSourcesTest, SemesterStatusAcrossTheWeek) {
  struct Case {
    year_month_day today;
    json week;
    json left;
  };
  const Case cases[] = {
      {2026y / March / 8d, 2, 90},             // Sunday: the second week begins
      {2026y / July / 20d, 21, 1},             // the last day, a Monday
      {2026y / July / 21d, nullptr, nullptr},  // in the vacation: no semester
      // A winter vacation written "12. 29.(화) ~ 2.(토)" ends on January 2: of the weekdays to
      // February 12, December 28 and the 30 from January 4 are school days.
      {2026y / December / 28d, 20, 31},
  };
  for (const Case& c : cases) {
    json status = collect(c.today)["status"];
    if (c.week.is_null()) {
      EXPECT_TRUE(status.is_null());
      continue;
    }
    EXPECT_EQ(status["week"], c.week);
    EXPECT_EQ(status["schoolDaysLeft"], c.left);
  }
  fs::remove(source_paths(drive_).calendar_file);
  json s = collect(2026y / March / 8d);
  EXPECT_EQ(s["school"]["ok"], false);
  EXPECT_TRUE(s["status"].is_null());
}

TEST_F(DatedSourcesTest, MaterialsAndProductionLog) {
  json s = collect(2026y / March / 2d);
  EXPECT_EQ(
      s["pending"]["deadlines"].dump(),
      R"j([{"when":"3. 9.(월) ~ 3. 13.(금)","start":"2026-03-09","due":"2026-03-13","range":true,)j"
      R"j("title":"가정통신문 회수","session":"01 MCP","state":"진행"},)j"
      R"j({"when":"3. 9.(월)·11.(수)","start":"2026-03-09","due":"2026-03-09","range":false,)j"
      R"j("title":"상담 주간","session":"상담","state":""}])j");
  EXPECT_EQ(s["pending"]["counts"].dump(), R"({"받을 자료":3,"보낼 자료":1})");
  EXPECT_EQ(
      s["records"]["rows"].dump(),
      R"([{"date":"2026-03-03","session":"드라이브 DB 매니저","doc":"가정통신문, \"3월\"","where":"드라이브","memo":""},)"
      R"({"date":"2026-03-04","session":"상담","doc":"여러\n줄","where":"","memo":"끝"}])");
  EXPECT_EQ(s["records"]["ok"], true);
}

TEST_F(DatedSourcesTest, SessionFoldersAndCalendar) {
  const auto paths = source_paths(drive_);
  for (const char* name : {"02 담임", ".숨김", "01 정보"})
    fs::create_directories(paths.session_dir / name);
  for (const char* name : {"01 MCP", "03 학생 상담", "자유", "7일"})
    fs::create_directories(paths.project_dir / name);
  write_file(paths.session_dir / "파일.txt", "x");
#ifndef _WIN32  // a linked folder is no session folder; Wine makes no symbolic links
  fs::create_directory_symlink(paths.project_dir / "자유", paths.project_dir / "링크");
#endif
  json s = collect(2026y / March / 2d);
  EXPECT_EQ(
      s["sessions"].dump(),
      R"([{"name":"01 정보","group":"업무"},{"name":"02 담임","group":"업무"},)"
      R"({"name":"드라이브 DB 매니저","folder":"01 MCP","group":"프로젝트"},)"
      R"({"name":"학생 상담","folder":"03 학생 상담","group":"프로젝트"},)"
      R"({"name":"7일","folder":"7일","group":"프로젝트"},{"name":"자유","folder":"자유","group":"프로젝트"}])");

  struct Case {
    std::optional<std::string> file;
    const char* calendar;
  };
  const Case cases[] = {
      {std::nullopt, R"({"ok":false,"events":[]})"},
      {"[1]", R"({"ok":false,"error":"calendar.json 을 읽지 못함","events":[]})"},
      {R"({"events":[{"start":"2026-03-02"}],"ok":false,"x":1})",
       R"({"events":[{"start":"2026-03-02"}],"ok":true,"x":1})"},
      {"\xEF\xBB\xBF{\"x\":1}", R"({"x":1,"ok":true,"events":[]})"},
  };
  for (const Case& c : cases) {
    fs::remove(data() / "calendar.json");
    if (c.file) write_file(data() / "calendar.json", *c.file);
    EXPECT_EQ(collect(2026y / March / 2d)["calendar"].dump(), c.calendar);
  }
}

TEST_F(DatedSourcesTest, MissingFilesGiveEmptyParts) {
  fs::remove_all(drive_);
  json s = collect(2026y / March / 2d);
  EXPECT_EQ(s["pending"].dump(), R"({"ok":false,"source":)" +
                                     testing::json_string(source_paths(drive_).materials_file.string()) +
                                     R"(,"deadlines":[],"counts":{}})");
  EXPECT_EQ(s["records"]["rows"], json::array());
  EXPECT_EQ(s["sessions"], json::array());
  std::vector<std::string> keys;
  for (auto& [k, v] : s.items()) keys.push_back(k);
  EXPECT_THAT(keys, ::testing::ElementsAre("today", "school", "status", "pending", "records",
                                           "sessions", "calendar"));
}

// Each work file grown to two gigabytes (sparse, so the disk holds nothing), read in a process
// that may take a small part of that: every part is refused in Korean.
TEST_F(DatedSourcesTest, HugeFilesAreRefusedWithinAMemoryBound) {
  const auto paths = source_paths(drive_);
  for (const fs::path& file : {paths.calendar_file, paths.materials_file, paths.records_file,
                               data() / "calendar.json"}) {
    write_file(file, "");
    fs::resize_file(file, std::uintmax_t{2} << 30);
  }
  std::optional<json> s;
  {
    testing::MemoryBound bound(64u << 20);
    s = collect(2026y / March / 2d);
  }
  EXPECT_EQ((*s)["school"]["error"], "「04 학사일정.md」 파일이 너무 큽니다(8 MiB까지 읽습니다)");
  EXPECT_EQ((*s)["pending"]["error"], "「받을 자료 모음.md」 파일이 너무 큽니다(8 MiB까지 읽습니다)");
  EXPECT_EQ((*s)["records"]["error"], "「문서 생산 기록.csv」 파일이 너무 큽니다(16 MiB까지 읽습니다)");
  EXPECT_EQ((*s)["calendar"].dump(),
            R"x({"ok":false,"error":"「calendar.json」 파일이 너무 큽니다(8 MiB까지 읽습니다)","events":[]})x");
  EXPECT_FALSE((*s)["school"]["ok"]);
}

TEST(MdSections, HeadingsTablesAndCells) {
  auto sections = md_sections(
      "앞\r\n## 1. 가\n| a | **b** |\n|:--|--|\n### 깊이\n##붙음\n|x|\n\t## 2.\t나 \n- 하나");
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(sections[0].heading, "");
  EXPECT_THAT(sections[0].lines, ::testing::ElementsAre("앞"));
  EXPECT_EQ(sections[1].heading, "1. 가");
  EXPECT_THAT(sections[1].rows, ::testing::ElementsAre(::testing::ElementsAre("a", "**b**"),
                                                       ::testing::ElementsAre("x")));
  EXPECT_EQ(sections[1].lines.size(), 7u);
  EXPECT_EQ(heading_number("1. 가"), '1');
  EXPECT_EQ(heading_number("10. 가"), std::nullopt);
  EXPECT_EQ(heading_number("가"), std::nullopt);
  EXPECT_EQ(clean_cell(" **`3. 9.`** "), "3. 9.");
  EXPECT_EQ(session_alias("**DB 매니저**"), "드라이브 DB 매니저");
}

TEST(OffDays, WeekendsHolidaysAndVacations) {
  SchoolDates school;
  school.holidays.push_back({"2026-05-05", "어린이날"});
  school.vacations.push_back({std::nullopt, "여름", "2026-07-21", "2026-08-16"});
  EXPECT_TRUE(is_off_day(2026y / May / 5d, school));
  EXPECT_TRUE(is_off_day(2026y / March / 7d, school));
  EXPECT_TRUE(is_off_day(2026y / August / 16d, school));
  EXPECT_FALSE(is_off_day(2026y / August / 17d, school));
  EXPECT_FALSE(is_off_day(2026y / May / 6d, school));
}

}  // namespace
}  // namespace vellumar::board
