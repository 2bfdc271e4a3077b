#include "app/workspace/ics_commands.h"

#include <gtest/gtest.h>

#include "app/workspace/calendar_commands_test_fixture.h"
#include "core/school/academic.h"
#include "core/school/ical_parse.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;
using testing::read_file;
using testing::write_file;

std::string ten_ga(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "가";
  return s;
}

TEST(SchoolIcsText, WholeFileByteForByte) {
  school::DayList days = {
      {2026y / April / 27d, "중간고사"}, {2026y / April / 28d, "중간고사"}, {2026y / April / 29d, "중간고사"},
      {2026y / May / 1d, "a,b;c\\d"},    {2026y / May / 2d, ten_ga(30)},
  };
  auto spans = school::academic_spans(days);
  auto stamp = sys_days(2026y / March / 1d) + 1h + 2min + 3s;
  const std::string expected =
      "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//VELLUMAR//School Calendar//KO\r\n"
      "CALSCALE:GREGORIAN\r\nMETHOD:PUBLISH\r\nX-WR-CALNAME:별빛\\, 초 학사일정\r\n"
      "X-WR-TIMEZONE:Asia/Seoul\r\n"
      "BEGIN:VEVENT\r\nUID:20260427-b7f8526baa2f1345b55af0a7@vellumar\r\nDTSTAMP:20260301T010203Z\r\n"
      "DTSTART;VALUE=DATE:20260427\r\nDTEND;VALUE=DATE:20260430\r\nSUMMARY:중간고사\r\n"
      "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:20260501-3165da8293bab79c055a620a@vellumar\r\nDTSTAMP:20260301T010203Z\r\n"
      "DTSTART;VALUE=DATE:20260501\r\nDTEND;VALUE=DATE:20260502\r\nSUMMARY:a\\,b\\;c\\\\d\r\n"
      "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\n"
      "BEGIN:VEVENT\r\nUID:20260502-5d938e8dec634297533c658f@vellumar\r\nDTSTAMP:20260301T010203Z\r\n"
      "DTSTART;VALUE=DATE:20260502\r\nDTEND;VALUE=DATE:20260503\r\nSUMMARY:" +
      ten_ga(22) + "\r\n " + ten_ga(8) +
      "\r\n"
      "TRANSP:TRANSPARENT\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
  EXPECT_EQ(school_ics_text("별빛, 초 학사일정", spans, stamp), expected);
}

// What the export writes, the feed reader reads back day for day, names and folding included.
TEST(SchoolIcsText, ReadsBackThroughTheFeedReader) {
  school::DayList days = {
      {2026y / April / 27d, "중간고사"}, {2026y / April / 28d, "중간고사"}, {2026y / April / 29d, "중간고사"},
      {2026y / May / 1d, "a,b;c\\d"},  {2026y / May / 2d, ten_ga(30)},  {2026y / May / 2d, "개교기념일"},
      {2026y / December / 31d, "종업식"}, {2027y / January / 1d, "종업식"},
  };
  const std::string text = school_ics_text("별빛 학사일정", school::academic_spans(days), system_clock::now());
  auto read = school::ical_parse(text, "학교", local_days(2026y / April / 1d) + 12h);
  EXPECT_FALSE(read.cut);
  std::vector<std::pair<std::string, std::string>> got;
  for (const auto& e : read.events) {
    EXPECT_TRUE(e.all_day);
    EXPECT_FALSE(e.end.has_value());
    got.emplace_back(e.start, e.title);
  }
  std::vector<std::pair<std::string, std::string>> want = {
      {"2026-04-27", "중간고사"}, {"2026-04-28", "중간고사"}, {"2026-04-29", "중간고사"}, {"2026-05-01", "a,b;c\\d"},
      {"2026-05-02", ten_ga(30)}, {"2026-05-02", "개교기념일"}, {"2026-12-31", "종업식"}, {"2027-01-01", "종업식"},
  };
  EXPECT_EQ(got, want);
}

TEST(SchoolIcsText, LineFeedsInANameAreEscaped) {
  school::DayList days = {{2026y / April / 27d, "줄\n바꿈"}};
  std::string text = school_ics_text("x", school::academic_spans(days), system_clock::now());
  EXPECT_NE(text.find("SUMMARY:줄\\n바꿈\r\n"), std::string::npos);
}

class IcsExportTest : public test::CalendarCommandTest {
 protected:
  IcsExportTest() = default;
  explicit IcsExportTest(testing::HomeLayout layout) : CalendarCommandTest(layout) {}
  fs::path desktop() const { return home() / "Desktop"; }
  std::string base() const { return "학사일정 " + workspace_today(); }
  static std::string workspace_today() {
    auto t = school::local_today();
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", int(t.year()), unsigned(t.month()), unsigned(t.day()));
    return buf;
  }
};

TEST_F(IcsExportTest, WritesTheRangeOnTheDesktopAndNumbersLaterFiles) {
  save_school();
  school_days({{"20260427", "중간고사"}, {"20260428", "중간고사"}, {"20260429", "중간고사"},
               {"20260501", "개교기념일"}});
  fs::create_directories(desktop());
  const Json args = {{"from", "2026-04-01"}, {"to", "2026-05-31"}};

  auto first = ics_export(args, ctx);
  ASSERT_TRUE(first) << first.error();
  const fs::path plain = desktop() / (base() + ".ics");
  EXPECT_EQ(first->dump(), Json({{"path", plain.string()}, {"days", 4}, {"events", 2}, {"error", nullptr}}).dump());
  const std::string text = read_file(plain);
  EXPECT_TRUE(text.starts_with("BEGIN:VCALENDAR\r\n"));
  EXPECT_NE(text.find("X-WR-CALNAME:별빛초등학교 학사일정\r\n"), std::string::npos);
  EXPECT_NE(text.find("DTSTART;VALUE=DATE:20260427\r\nDTEND;VALUE=DATE:20260430\r\n"), std::string::npos);

  auto second = ics_export(args, ctx);
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)["path"], (desktop() / (base() + " (2).ics")).string());
  auto third = ics_export(args, ctx);
  EXPECT_EQ((*third)["path"], (desktop() / (base() + " (3).ics")).string());

  // The same events keep their UIDs from one export to the next.
  auto uids = [](const std::string& t) {
    std::vector<std::string> out;
    for (std::size_t at = t.find("UID:"); at != std::string::npos; at = t.find("UID:", at + 1))
      out.push_back(t.substr(at, t.find("\r\n", at) - at));
    return out;
  };
  EXPECT_EQ(uids(text), uids(read_file(desktop() / (base() + " (2).ics"))));
}

TEST_F(IcsExportTest, WithoutADesktopTheProfileFolderIsUsed) {
  save_school();
  school_days({{"20260427", "중간고사"}});
  auto reply = ics_export(Json{{"from", "2026-04-27"}, {"to", "2026-04-27"}}, ctx);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["path"], (home() / (base() + ".ics")).string());
}

// An ordinary Linux desktop session: no USERPROFILE, the desktop folder named by the desktop.
class IcsSessionTest : public IcsExportTest {
 protected:
  IcsSessionTest() : IcsExportTest(testing::HomeLayout::session) {}
};

TEST_F(IcsSessionTest, GoesToTheSessionsDesktopNeverTheCurrentFolder) {
  save_school();
  school_days({{"20260427", "중간고사"}});
  const Json args = {{"from", "2026-04-27"}, {"to", "2026-04-27"}};
  // Without a desktop folder the home folder takes it.
  auto at_home = ics_export(args, ctx);
  ASSERT_TRUE(at_home) << at_home.error();
  EXPECT_EQ((*at_home)["path"], (home() / (base() + ".ics")).string());
  write_file(roaming() / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/바탕화면\"\n");
  fs::create_directories(home() / "바탕화면");
  auto on_desktop = ics_export(args, ctx);
  ASSERT_TRUE(on_desktop) << on_desktop.error();
  EXPECT_EQ((*on_desktop)["path"], (home() / "바탕화면" / (base() + ".ics")).string());
  EXPECT_TRUE(read_file(home() / "바탕화면" / (base() + ".ics")).starts_with("BEGIN:VCALENDAR\r\n"));
}

TEST_F(IcsExportTest, RefusalsWriteNothing) {
  fs::create_directories(desktop());
  struct Case {
    Json args;
    bool school;
    std::string message;
  } cases[] = {
      {Json::object(), false, "설정 → 우리 학교에서 학교를 고르면 학사일정이 나옵니다."},
      {{{"from", "2026-04-01"}, {"to", "2026-04-30"}}, true, "그 기간에 학사일정이 없습니다."},
      {{{"from", "2026-04-01"}}, true, "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저)."},
      {{{"from", "2026-05-01"}, {"to", "2026-04-01"}}, true, "날짜를 읽지 못했습니다(YYYY-MM-DD, 앞 날짜가 먼저)."},
      {{{"from", 1}, {"to", nullptr}}, true,
       "명령 ics_export 의 인자 from 를 읽지 못했습니다: 글 또는 null 이(가) 와야 하는데 수 이(가) 왔습니다"},
  };
  for (const Case& c : cases) {
    if (c.school) save_school();
    auto reply = ics_export(c.args, ctx);
    ASSERT_FALSE(reply) << c.args.dump();
    EXPECT_EQ(reply.error(), c.message);
  }
  EXPECT_TRUE(fs::is_empty(desktop()));
}

TEST_F(IcsExportTest, SomeMonthsMissingStillWritesWithTheNote) {
  save_school();
  school_days({{"20260427", "중간고사"}});
  // April is cached; May cannot be fetched.
  ASSERT_TRUE(ics_export(Json{{"from", "2026-04-01"}, {"to", "2026-04-30"}}, ctx));
  neis_status(500);
  auto reply = ics_export(Json{{"from", "2026-04-01"}, {"to", "2026-05-31"}}, ctx);
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ((*reply)["days"], 1);
  ASSERT_TRUE((*reply)["error"].is_string());
  EXPECT_TRUE((*reply)["error"].get<std::string>().starts_with("학사일정 일부를 받지 못했습니다("));
}

}  // namespace
}  // namespace vellumar::app

namespace vellumar::app {
namespace {

TEST(IcsFileName, TakenNamesAreSkippedUpToNineHundredNinetyNine) {
  testing::TempDir dir;
  const auto day = std::chrono::year_month_day(std::chrono::year(2026), std::chrono::month(3), std::chrono::day(2));
  const fs::path plain = dir.path() / "학사일정 2026-03-02.ics";
  EXPECT_EQ(ics_file_name(dir.path(), day), plain);
  fs::create_directories(plain);  // a folder of that name counts as taken too
  EXPECT_EQ(ics_file_name(dir.path(), day), dir.path() / "학사일정 2026-03-02 (2).ics");
  for (int n = 2; n <= 998; ++n)
    testing::write_file(dir.path() / ("학사일정 2026-03-02 (" + std::to_string(n) + ").ics"), "");
  EXPECT_EQ(ics_file_name(dir.path(), day), dir.path() / "학사일정 2026-03-02 (999).ics");
  testing::write_file(dir.path() / "학사일정 2026-03-02 (999).ics", "");
  EXPECT_EQ(ics_file_name(dir.path(), day), plain);
}

}  // namespace
}  // namespace vellumar::app
