#include "core/school/ical_parse.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/local_time.h"
#include "testsupport/memory_bound.h"
#include "testsupport/temp_home.h"

namespace vellumar::school {
namespace {

namespace chr = std::chrono;
using chr::local_seconds;

local_seconds at(int y, unsigned m, unsigned d, int h = 0, int mi = 0) {
  return local_seconds(chr::local_days(chr::year(y) / chr::month(m) / chr::day(d))) + chr::hours(h) +
         chr::minutes(mi);
}

// The refresh's clock for every case: Thursday 2025-05-01 12:00 local. The window then runs from
// 2025-03-17 12:00 to 2026-06-05 12:00.
const local_seconds kNow = at(2025, 5, 1, 12);

// A record as "start" (all-day) or "start end" (timed).
std::vector<std::string> records(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.end ? e.start + " " + *e.end : e.start);
  return out;
}

std::vector<std::string> titles(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const auto& e : events) out.push_back(e.title);
  return out;
}

class IcalParseTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("TZ", "KST-9");  // Seoul: nine hours ahead of UTC, no daylight saving
  }
  static IcalRead read(const std::string& text) { return ical_parse(text, "달력", kNow); }
  // One VEVENT holding `body`, inside a calendar.
  static std::vector<Event> event(const std::string& body) {
    return read("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\n" + body + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n").events;
  }
};

struct Case {
  const char* what;
  std::string body;  // lines of one VEVENT, "\n" between them
  std::vector<std::string> records;
};

// Expected dates worked out by hand from RFC 5545 (3.3.10, 3.8.5) and a calendar: 2025-05-01 is
// a Thursday; New York keeps daylight saving time (UTC-4) from March 9 to November 2, 2025.
TEST_F(IcalParseTest, RecurrenceRules) {
  const Case cases[] = {
      {"second Tuesday of each month", "DTSTART:20250513T150000\nRRULE:FREQ=MONTHLY;BYDAY=2TU;COUNT=4",
       {"2025-05-13T15:00 2025-05-13T16:00", "2025-06-10T15:00 2025-06-10T16:00",
        "2025-07-08T15:00 2025-07-08T16:00", "2025-08-12T15:00 2025-08-12T16:00"}},
      {"weekdays of a daily rule", "DTSTART:20250502T080000\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=5",
       {"2025-05-02T08:00 2025-05-02T09:00", "2025-05-05T08:00 2025-05-05T09:00",
        "2025-05-06T08:00 2025-05-06T09:00", "2025-05-07T08:00 2025-05-07T09:00",
        "2025-05-08T08:00 2025-05-08T09:00"}},
      {"a month day that February lacks is skipped, not counted",
       "DTSTART;VALUE=DATE:20260130\nRRULE:FREQ=MONTHLY;BYMONTHDAY=30;COUNT=3",
       {"2026-01-30", "2026-03-30", "2026-04-30"}},
      {"last day of the month", "DTSTART;VALUE=DATE:20250531\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1;COUNT=3",
       {"2025-05-31", "2025-06-30", "2025-07-31"}},
      {"chosen months inside the window",
       "DTSTART:20250302T090000\nDURATION:PT30M\nRRULE:FREQ=YEARLY;BYMONTH=3,9;BYMONTHDAY=2",
       {"2025-09-02T09:00 2025-09-02T09:30", "2026-03-02T09:00 2026-03-02T09:30"}},
      {"last weekday of the month",
       "DTSTART:20250530T170000\nRRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=3",
       {"2025-05-30T17:00 2025-05-30T18:00", "2025-06-30T17:00 2025-06-30T18:00",
        "2025-07-31T17:00 2025-07-31T18:00"}},
      {"weeks starting on Monday",
       "DTSTART:20250506T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=MO",
       {"2025-05-06T09:00 2025-05-06T10:00", "2025-05-11T09:00 2025-05-11T10:00",
        "2025-05-20T09:00 2025-05-20T10:00", "2025-05-25T09:00 2025-05-25T10:00"}},
      {"weeks starting on Sunday",
       "DTSTART:20250506T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=4;BYDAY=TU,SU;WKST=SU",
       {"2025-05-06T09:00 2025-05-06T10:00", "2025-05-18T09:00 2025-05-18T10:00",
        "2025-05-20T09:00 2025-05-20T10:00", "2025-06-01T09:00 2025-06-01T10:00"}},
      {"the start counts first even off the rule", "DTSTART:20250507T090000\nRRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=3",
       {"2025-05-07T09:00 2025-05-07T10:00", "2025-05-12T09:00 2025-05-12T10:00",
        "2025-05-19T09:00 2025-05-19T10:00"}},
      {"added dates", "DTSTART:20250505T100000\nRRULE:FREQ=WEEKLY;COUNT=2\nRDATE:20250520T140000",
       {"2025-05-05T10:00 2025-05-05T11:00", "2025-05-12T10:00 2025-05-12T11:00",
        "2025-05-20T14:00 2025-05-20T15:00"}},
      {"added dates without a rule, one a period", "DTSTART:20250505T100000\nRDATE:20250507T100000,20250509T100000\n"
       "RDATE;VALUE=PERIOD:20250511T100000/PT3H",
       {"2025-05-05T10:00 2025-05-05T11:00", "2025-05-07T10:00 2025-05-07T11:00",
        "2025-05-09T10:00 2025-05-09T11:00", "2025-05-11T10:00 2025-05-11T13:00"}},
      {"exception dates match the exact time",
       "DTSTART:20250501T090000\nRRULE:FREQ=DAILY;COUNT=3\nEXDATE:20250502T090000\nEXDATE:20250503T100000",
       {"2025-05-01T09:00 2025-05-01T10:00", "2025-05-03T09:00 2025-05-03T10:00"}},
      {"an exception may remove the start itself", "DTSTART:20250501T090000\nRRULE:FREQ=DAILY;COUNT=2\nEXDATE:20250501T090000",
       {"2025-05-02T09:00 2025-05-02T10:00"}},
      {"all-day exception", "DTSTART;VALUE=DATE:20250505\nRRULE:FREQ=DAILY;COUNT=3\nEXDATE;VALUE=DATE:20250506",
       {"2025-05-05", "2025-05-07"}},
      {"a duration of two hours", "DTSTART:20250505T090000\nDURATION:PT2H", {"2025-05-05T09:00 2025-05-05T11:00"}},
      {"a duration of two days, all-day", "DTSTART;VALUE=DATE:20250505\nDURATION:P2D", {"2025-05-05", "2025-05-06"}},
      {"all-day end is exclusive", "DTSTART;VALUE=DATE:20250505\nDTEND;VALUE=DATE:20250508",
       {"2025-05-05", "2025-05-06", "2025-05-07"}},
      {"all-day without end is one day", "DTSTART;VALUE=DATE:20250505", {"2025-05-05"}},
      {"all-day ending on its start is one day", "DTSTART;VALUE=DATE:20250505\nDTEND;VALUE=DATE:20250505",
       {"2025-05-05"}},
      {"a recurring two-day event", "DTSTART;VALUE=DATE:20250505\nDTEND;VALUE=DATE:20250507\nRRULE:FREQ=WEEKLY;COUNT=2",
       {"2025-05-05", "2025-05-06", "2025-05-12", "2025-05-13"}},
      {"monthly on the 31st", "DTSTART;VALUE=DATE:20250131\nRRULE:FREQ=MONTHLY;UNTIL=20250901",
       {"2025-03-31", "2025-05-31", "2025-07-31", "2025-08-31"}},
      {"count spent partly before the window", "DTSTART:20250310T090000\nRRULE:FREQ=DAILY;INTERVAL=2;COUNT=10",
       {"2025-03-18T09:00 2025-03-18T10:00", "2025-03-20T09:00 2025-03-20T10:00",
        "2025-03-22T09:00 2025-03-22T10:00", "2025-03-24T09:00 2025-03-24T10:00",
        "2025-03-26T09:00 2025-03-26T10:00", "2025-03-28T09:00 2025-03-28T10:00"}},
      {"yearly keeps the window", "DTSTART;VALUE=DATE:20200505\nRRULE:FREQ=YEARLY", {"2025-05-05", "2026-05-05"}},
      {"hourly", "DTSTART:20250501T090000\nDURATION:PT10M\nRRULE:FREQ=HOURLY;COUNT=3",
       {"2025-05-01T09:00 2025-05-01T09:10", "2025-05-01T10:00 2025-05-01T10:10",
        "2025-05-01T11:00 2025-05-01T11:10"}},
      {"a folded rule", "DTSTART:20250505T090000\nRRULE:FREQ=WEEKLY;BY\n DAY=MO,WE;COUNT=3",
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-07T09:00 2025-05-07T10:00",
        "2025-05-12T09:00 2025-05-12T10:00"}},
      {"rule words in lower case", "DTSTART:20250501T090000\nRRULE:freq=daily;count=2",
       {"2025-05-01T09:00 2025-05-01T10:00", "2025-05-02T09:00 2025-05-02T10:00"}},
      // Forms that the iCalendar library expands otherwise (it gives every listed day, only the
      // start's month, or weeks grouped from Monday).
      {"the last of each week's listed days",
       "DTSTART:20250505T090000\nRRULE:FREQ=WEEKLY;BYDAY=MO,WE,FR;BYSETPOS=-1;COUNT=3",
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-09T09:00 2025-05-09T10:00",
        "2025-05-16T09:00 2025-05-16T10:00"}},
      {"the second and the last of each week's days and hours",
       "DTSTART:20250506T090000\nRRULE:FREQ=WEEKLY;BYDAY=TU,TH;BYHOUR=9,15;BYSETPOS=2,-1;COUNT=4",
       {"2025-05-06T09:00 2025-05-06T10:00", "2025-05-06T15:00 2025-05-06T16:00",
        "2025-05-08T15:00 2025-05-08T16:00", "2025-05-13T15:00 2025-05-13T16:00"}},
      {"a yearly month day without months is in every month",
       "DTSTART;VALUE=DATE:20250601\nRRULE:FREQ=YEARLY;BYMONTHDAY=1;COUNT=4",
       {"2025-06-01", "2025-07-01", "2025-08-01", "2025-09-01"}},
      {"every Friday the 13th", "DTSTART;VALUE=DATE:20250613\nRRULE:FREQ=YEARLY;BYMONTHDAY=13;BYDAY=FR;COUNT=3",
       {"2025-06-13", "2026-02-13", "2026-03-13"}},
      {"weeks starting on Thursday, every other one",
       "DTSTART:20250505T090000\nRRULE:FREQ=WEEKLY;INTERVAL=2;COUNT=5;BYDAY=WE,SU;WKST=TH",
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-07T09:00 2025-05-07T10:00",
        "2025-05-18T09:00 2025-05-18T10:00", "2025-05-21T09:00 2025-05-21T10:00",
        "2025-06-01T09:00 2025-06-01T10:00"}},
  };
  for (const auto& c : cases) {
    std::string body = c.body;
    for (auto p = body.find('\n'); p != std::string::npos; p = body.find('\n', p + 2)) body.replace(p, 1, "\r\n");
    EXPECT_EQ(records(event(body)), c.records) << c.what;
  }
}

TEST_F(IcalParseTest, TimeZones) {
  const std::string feed_zones =
      // A feed's own zone wins over the zone database's zone of the same name.
      "BEGIN:VTIMEZONE\r\nTZID:America/Chicago\r\nBEGIN:STANDARD\r\nDTSTART:19700101T000000\r\n"
      "TZOFFSETFROM:-0300\r\nTZOFFSETTO:-0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
      // As mail programs name zones, written before 1601 began.
      "BEGIN:VTIMEZONE\r\nTZID:(UTC+03:00) Moscow\\, St. Petersburg\r\nBEGIN:STANDARD\r\n"
      "DTSTART:16010101T000000\r\nTZOFFSETFROM:+0300\r\nTZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n";
  const Case cases[] = {
      {"New York in summer", "DTSTART;TZID=America/New_York:20250505T090000", {"2025-05-05T22:00 2025-05-05T23:00"}},
      {"New York in winter", "DTSTART;TZID=America/New_York:20251201T090000", {"2025-12-01T23:00 2025-12-02T00:00"}},
      {"a weekly rule keeps its clock across the change of offset",
       "DTSTART;TZID=America/New_York:20251027T090000\nRRULE:FREQ=WEEKLY;COUNT=2",
       {"2025-10-27T22:00 2025-10-27T23:00", "2025-11-03T23:00 2025-11-04T00:00"}},
      {"UNTIL in UTC takes in the instance it names",
       "DTSTART;TZID=America/New_York:20251027T090000\nRRULE:FREQ=WEEKLY;UNTIL=20251103T140000Z",
       {"2025-10-27T22:00 2025-10-27T23:00", "2025-11-03T23:00 2025-11-04T00:00"}},
      {"UNTIL in UTC just before it", "DTSTART;TZID=America/New_York:20251027T090000\nRRULE:FREQ=WEEKLY;UNTIL=20251103T135959Z",
       {"2025-10-27T22:00 2025-10-27T23:00"}},
      {"the end in another zone", "DTSTART;TZID=America/New_York:20250505T090000\nDTEND:20250505T150000Z",
       {"2025-05-05T22:00 2025-05-06T00:00"}},
      {"the feed's zone first", "DTSTART;TZID=America/Chicago:20250505T090000", {"2025-05-05T21:00 2025-05-05T22:00"}},
      {"a quoted zone name with a colon", "DTSTART;TZID=\"(UTC+03:00) Moscow, St. Petersburg\":20250505T090000",
       {"2025-05-05T15:00 2025-05-05T16:00"}},
      {"UTC", "DTSTART:20250505T000000Z\nDTEND:20250505T013000Z", {"2025-05-05T09:00 2025-05-05T10:30"}},
      {"an unknown zone is local time", "DTSTART;TZID=Nowhere/Zone:20250505T090000", {"2025-05-05T09:00 2025-05-05T10:00"}},
      {"a name that climbs out of the zone folder is no zone",
       "DTSTART;TZID=../../../../etc/passwd:20250505T090000", {"2025-05-05T09:00 2025-05-05T10:00"}},
      {"no zone is local time", "DTSTART:20250505T090000", {"2025-05-05T09:00 2025-05-05T10:00"}},
      {"an exception written in UTC", "DTSTART;TZID=America/New_York:20250505T090000\nRRULE:FREQ=DAILY;COUNT=2\n"
       "EXDATE:20250505T130000Z",
       {"2025-05-06T22:00 2025-05-06T23:00"}},
      // RFC 5545 3.3.5: a time in the hour skipped on 2025-03-09 is read with the offset before
      // it (UTC-5), 02:30 being 07:30 UTC; one in the hour shown twice on 2025-11-02 is its first
      // showing (UTC-4).
      {"a time the clock skips", "DTSTART;TZID=America/New_York:20250309T023000", {"2025-03-09T16:30 2025-03-09T17:30"}},
      {"a time the clock shows twice", "DTSTART;TZID=America/New_York:20251102T013000",
       {"2025-11-02T14:30 2025-11-02T15:30"}},
      {"an end in the hour shown twice", "DTSTART;TZID=America/New_York:20251102T003000\n"
       "DTEND;TZID=America/New_York:20251102T013000",
       {"2025-11-02T13:30 2025-11-02T14:30"}},
      {"a daily rule through the skipped hour of 2026-03-08",
       "DTSTART;TZID=America/New_York:20260307T023000\nRRULE:FREQ=DAILY;COUNT=3",
       {"2026-03-07T16:30 2026-03-07T17:30", "2026-03-08T16:30 2026-03-08T17:30", "2026-03-09T15:30 2026-03-09T16:30"}},
  };
  for (const auto& c : cases) {
    std::string body = c.body;
    for (auto p = body.find('\n'); p != std::string::npos; p = body.find('\n', p + 2)) body.replace(p, 1, "\r\n");
    auto got = read("BEGIN:VCALENDAR\r\n" + feed_zones + "BEGIN:VEVENT\r\n" + body + "\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(records(got.events), c.records) << c.what;
  }
}

TEST_F(IcalParseTest, MovedAndCancelledInstances) {
  const std::string master =
      "BEGIN:VEVENT\r\nUID:m\r\nDTSTART;TZID=Asia/Seoul:20250505T090000\r\nRRULE:FREQ=DAILY;COUNT=3\r\n"
      "SUMMARY:정기\r\nEND:VEVENT\r\n";
  struct OverrideCase {
    const char* what;
    std::string feed;
    std::vector<std::string> records;
    std::vector<std::string> titles;
  };
  const OverrideCase cases[] = {
      {"moved", master + "BEGIN:VEVENT\r\nUID:m\r\nRECURRENCE-ID;TZID=Asia/Seoul:20250506T090000\r\n"
                         "DTSTART;TZID=Asia/Seoul:20250506T140000\r\nSUMMARY:옮김\r\nEND:VEVENT\r\n",
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-07T09:00 2025-05-07T10:00", "2025-05-06T14:00 2025-05-06T15:00"},
       {"정기", "정기", "옮김"}},
      {"cancelled, named in UTC, before its series",
       "BEGIN:VEVENT\r\nUID:m\r\nRECURRENCE-ID:20250506T000000Z\r\nDTSTART:20250506T000000Z\r\n"
       "STATUS:CANCELLED\r\nEND:VEVENT\r\n" + master,
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-07T09:00 2025-05-07T10:00"},
       {"정기", "정기"}},
      {"another series' UID changes nothing",
       master + "BEGIN:VEVENT\r\nUID:other\r\nRECURRENCE-ID;TZID=Asia/Seoul:20250506T090000\r\n"
                "DTSTART;TZID=Asia/Seoul:20250506T090000\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n",
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-06T09:00 2025-05-06T10:00", "2025-05-07T09:00 2025-05-07T10:00"},
       {"정기", "정기", "정기"}},
      {"cancelled, its RECURRENCE-ID folded inside the name",
       master + "BEGIN:VEVENT\r\nUID:m\r\nRECURREN\r\n CE-ID;TZID=Asia/Seoul:20250506T090000\r\n"
                "DTSTART;TZID=Asia/Seoul:20250506T090000\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n",
       {"2025-05-05T09:00 2025-05-05T10:00", "2025-05-07T09:00 2025-05-07T10:00"},
       {"정기", "정기"}},
      {"a cancelled series", "BEGIN:VEVENT\r\nUID:c\r\nDTSTART:20250505T090000\r\nRRULE:FREQ=DAILY\r\n"
                             "STATUS:CANCELLED\r\nEND:VEVENT\r\n",
       {}, {}},
  };
  for (const auto& c : cases) {
    auto got = read("BEGIN:VCALENDAR\r\n" + c.feed + "END:VCALENDAR\r\n").events;
    EXPECT_EQ(records(got), c.records) << c.what;
    EXPECT_EQ(titles(got), c.titles) << c.what;
  }
}

TEST_F(IcalParseTest, FeedFile) {
  auto read_file = [](bool bare_line_feeds) {
    std::string text = testing::read_file(std::filesystem::path(VELLUMAR_TESTDATA) / "feed_basic.ics");
    if (bare_line_feeds) std::erase(text, '\r');
    return ical_parse(text, "학교", kNow);
  };
  std::vector<Event> want = {
      {"2025-05-05", std::nullopt, true, "어린이날 연휴", "학교"},
      {"2025-05-06", std::nullopt, true, "어린이날 연휴", "학교"},
      {"2025-05-07", std::nullopt, true, "어린이날 연휴", "학교"},
      {"2025-05-05T22:00", "2025-05-05T23:00", false, "Meeting, room 3 floor 2", "학교"},
      {"2025-05-05T09:00", "2025-05-05T10:30", false, "UTC", "학교"},
      {"2025-05-08", std::nullopt, true, "(제목 없음)", "학교"},  // the library also reads 2025-05-08
      {"2025-05-09T09:00", "2025-05-09T10:00", false, "(제목 없음)", "학교"},
  };
  EXPECT_EQ(read_file(false).events, want);
  EXPECT_EQ(read_file(true).events, want);
}

TEST_F(IcalParseTest, TitlesAndComponents) {
  struct TextCase {
    const char* what;
    std::string feed;
    std::vector<std::string> titles;
  };
  const TextCase cases[] = {
      {"an alarm's summary stays the alarm's",
       "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:3학년 수업\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\n"
       "SUMMARY:알림\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\n",
       {"3학년 수업"}},
      {"escapes", "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:학부모 상담\\, 3학년\\; 교실\\\\2\\n저녁\r\nEND:VEVENT\r\n",
       {"학부모 상담, 3학년; 교실\\2 저녁"}},
      {"folded inside a Korean letter", "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:가\xEB\r\n \x82\x98다\r\nEND:VEVENT\r\n",
       {"가나다"}},
      {"folded with a tab, bare line feeds", "BEGIN:VEVENT\nDTSTART:20250505T090000\nSUMMARY:수업\n\t준비\nEND:VEVENT\n",
       {"수업준비"}},
      {"names in any letter case", "begin:vevent\r\ndtstart:20250505T090000\r\nsummary:작은 글씨\r\nend:vevent\r\n",
       {"작은 글씨"}},
      {"no title", "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:   \r\nEND:VEVENT\r\n", {"(제목 없음)"}},
      {"without a calendar around it", "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:맨 일정\r\nEND:VEVENT\r\n",
       {"맨 일정"}},
      {"an event left open gives way to the next",
       "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:끊김\r\nBEGIN:VEVENT\r\nDTSTART:20250506T090000\r\n"
       "SUMMARY:다음\r\nEND:VEVENT\r\n",
       {"다음"}},
      {"no start, or a start that is no date",
       "BEGIN:VEVENT\r\nSUMMARY:없음\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART:20250230\r\nEND:VEVENT\r\n"
       "BEGIN:VEVENT\r\nDTSTART:20250505T250000\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nDTSTART:5월 8일\r\nEND:VEVENT\r\n",
       {}},
  };
  for (const auto& c : cases) EXPECT_EQ(titles(read(c.feed).events), c.titles) << c.what;
}

TEST_F(IcalParseTest, Window) {
  // A single event keeps its date wherever it lies; a recurring one shows only inside.
  EXPECT_EQ(records(event("DTSTART:20200505T090000")), (std::vector<std::string>{"2020-05-05T09:00 2020-05-05T10:00"}));
  EXPECT_TRUE(event("DTSTART:20200505T090000\r\nRRULE:FREQ=DAILY;COUNT=30").empty());
  // Days of an all-day event show inside the window; one wholly outside still shows its first.
  EXPECT_EQ(records(event("DTSTART;VALUE=DATE:20200505\r\nDTEND;VALUE=DATE:20200508")),
            (std::vector<std::string>{"2020-05-05"}));
  auto long_span = event("DTSTART;VALUE=DATE:20250101\r\nDTEND;VALUE=DATE:99991231");
  ASSERT_EQ(long_span.size(), 446u);
  EXPECT_EQ(long_span.front().start, "2025-03-17");
  EXPECT_EQ(long_span.back().start, "2026-06-05");
  // A daily rule from ten years back covers the window: from the first day that ends after its
  // start to its last day.
  auto daily = event("DTSTART:20150101T090000\r\nRRULE:FREQ=DAILY");
  ASSERT_EQ(daily.size(), 445u);
  EXPECT_EQ(daily.front().start, "2025-03-18T09:00");
  EXPECT_EQ(daily.back().start, "2026-06-05T09:00");
}

TEST_F(IcalParseTest, CapCountsInsideTheWindowAndIsReported) {
  // A damaged span to the year 9999 first: it costs its days inside the window, and the event
  // after it is still read.
  auto spans = read("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20000101\r\nDTEND;VALUE=DATE:99991231\r\nEND:VEVENT\r\n"
                    "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:뒤\r\nEND:VEVENT\r\n");
  EXPECT_FALSE(spans.cut);
  ASSERT_EQ(spans.events.size(), 447u);
  EXPECT_EQ(spans.events.back().title, "뒤");
  // 300 daily rules give 446 days each inside the window: the first 100,000 are kept, and the
  // cut is said.
  std::string feed;
  for (int i = 0; i < 300; ++i)
    feed += fmt::format("BEGIN:VEVENT\r\nUID:{}\r\nDTSTART;VALUE=DATE:20250301\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n", i);
  auto full = read(feed);
  EXPECT_TRUE(full.cut);
  EXPECT_EQ(full.events.size(), 100'000u);
  EXPECT_FALSE(read(feed.substr(0, feed.size() / 2)).cut);
  // Old single events only fill the room the window leaves: of 100,001 before 200 daily rules
  // (89,200 days inside), the first 10,800 are kept.
  std::string old_then_new;
  for (int i = 0; i < 100'001; ++i) old_then_new += "BEGIN:VEVENT\r\nDTSTART:20200505T090000\r\nEND:VEVENT\r\n";
  for (int i = 0; i < 200; ++i)
    old_then_new += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20250301\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
  auto mixed = read(old_then_new);
  EXPECT_TRUE(mixed.cut);
  ASSERT_EQ(mixed.events.size(), 100'000u);
  EXPECT_EQ(std::count_if(mixed.events.begin(), mixed.events.end(), [](const Event& e) { return e.all_day; }),
            200 * 446);
  EXPECT_EQ(mixed.events[10'799].start, "2020-05-05T09:00");
  EXPECT_EQ(mixed.events[10'800].start, "2025-03-17");
}

TEST_F(IcalParseTest, RecurrenceWorkIsBounded) {
  // Repeated codes name the same days as one code.
  std::string mondays = "MO";
  for (int i = 0; i < 300; ++i) mondays += ",MO";
  auto repeated = read("BEGIN:VEVENT\r\nDTSTART:19600104T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=" + mondays + "\r\nEND:VEVENT\r\n");
  auto once = read("BEGIN:VEVENT\r\nDTSTART:19600104T090000\r\nRRULE:FREQ=WEEKLY;BYDAY=MO\r\nEND:VEVENT\r\n");
  EXPECT_EQ(repeated.events, once.events);
  EXPECT_EQ(once.events.size(), 63u);  // the Mondays from 2025-03-24 to 2026-06-01
  EXPECT_FALSE(repeated.cut);
  // Rules that would walk without end stop at the bound, and say that they were cut.
  const char* endless[] = {
      "DTSTART:20250501T090000\r\nRRULE:FREQ=MINUTELY;BYMONTH=2;BYMONTHDAY=30",
      "DTSTART:20250501T090000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=29",
      "DTSTART:16000101T090000\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30;COUNT=9",
  };
  for (const char* body : endless) {
    std::string feed;
    for (int i = 0; i < 50; ++i) feed += fmt::format("BEGIN:VEVENT\r\nUID:{}\r\n{}\r\nEND:VEVENT\r\n", i, body);
    feed += "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:뒤\r\nEND:VEVENT\r\n";
    auto got = read(feed);
    EXPECT_EQ(got.cut_rules.size(), 50u) << body;
    ASSERT_FALSE(got.events.empty()) << body;
    EXPECT_EQ(got.events.back().title, "뒤") << body;  // single events still come through
  }
}

// Costly rules first, an ordinary weekly event after them: each rule has its own budget, so
// the weekly one shows in full and the note names the ones cut. The work is bounded by a count:
// 20,000 steps for one rule, and the feed's steps shared out among its rules.
TEST_F(IcalParseTest, EachRuleHasItsOwnBudget) {
  std::string feed = "BEGIN:VCALENDAR\r\n";
  for (int i = 0; i < 8; ++i)
    feed += fmt::format("BEGIN:VEVENT\r\nUID:s{0}\r\nDTSTART:20250101T090000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;"
                        "BYMONTHDAY=30\r\nSUMMARY:매초 {0}\r\nEND:VEVENT\r\n",
                        i);
  feed += "BEGIN:VEVENT\r\nUID:w\r\nDTSTART:20250505T090000\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:주간 회의\r\n"
          "END:VEVENT\r\nEND:VCALENDAR\r\n";
  auto got = read(feed);
  EXPECT_EQ(records(got.events), (std::vector<std::string>{"2025-05-05T09:00 2025-05-05T10:00", "2025-05-12T09:00 2025-05-12T10:00",
                                                           "2025-05-19T09:00 2025-05-19T10:00", "2025-05-26T09:00 2025-05-26T10:00"}));
  EXPECT_FALSE(got.cut);
  EXPECT_EQ(got.cut_rules, (std::vector<std::string>{"매초 0", "매초 1", "매초 2", "매초 3", "매초 4", "매초 5", "매초 6", "매초 7"}));
  EXPECT_EQ(ical_cut_note(got), "반복이 너무 잦아 일부만 펼친 일정 8개: 매초 0, 매초 1, 매초 2, …");
  EXPECT_LE(got.work.most_rule_steps, 20'000);
  EXPECT_LE(got.work.rule_steps, 8 * 20'000 + 100);
  EXPECT_EQ(ical_cut_note(read("BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nEND:VEVENT\r\n")), std::nullopt);
  // However many costly rules a feed holds, together they walk the feed's share of steps.
  std::string many;
  for (int i = 0; i < 2000; ++i)
    many += "BEGIN:VEVENT\r\nDTSTART:20250101T090000\r\nRRULE:FREQ=DAILY;BYMONTH=2;BYMONTHDAY=30\r\nEND:VEVENT\r\n";
  auto costly = read(many + "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nRRULE:FREQ=DAILY;COUNT=2\r\nEND:VEVENT\r\n");
  EXPECT_EQ(records(costly.events), (std::vector<std::string>{"2025-05-05T09:00 2025-05-05T10:00", "2025-05-06T09:00 2025-05-06T10:00"}));
  EXPECT_EQ(costly.cut_rules.size(), 2000u);
  EXPECT_LE(costly.work.rule_steps, 200'000 + 2001 * 2);
  EXPECT_EQ(ical_cut_note(costly), "반복이 너무 잦아 일부만 펼친 일정 2000개: (제목 없음)");
}

// Components nested past any calendar's depth: the library would build and free them
// recursively and overflow the stack. The feed is reported damaged before the library sees it.
TEST_F(IcalParseTest, DeeplyNestedComponentsMakeTheFeedDamaged) {
  testing::MemoryBound bound(512u << 20);
  auto nested = [](const std::string& outer, const std::string& inner, std::size_t depth, const std::string& begin_line) {
    std::string text = "BEGIN:VCALENDAR\r\nBEGIN:" + outer + "\r\nDTSTART:20250505T090000\r\nTZID:z\r\nSUMMARY:x\r\n";
    text.reserve(text.size() + depth * (begin_line.size() + inner.size() + 8));
    for (std::size_t i = 0; i < depth; ++i) text += begin_line;
    for (std::size_t i = 0; i < depth; ++i) text += "END:" + inner + "\r\n";
    return text + "END:" + outer + "\r\nEND:VCALENDAR\r\n";
  };
  const std::string damaged = "달력 파일이 망가져 읽지 않았습니다(구성 요소가 8겹 넘게 겹쳐 있음)";
  struct Case {
    const char* what;
    std::string feed;
  };
  const Case cases[] = {
      {"alarms in an event", nested("VEVENT", "VALARM", 300'000, "BEGIN:VALARM\r\n")},
      {"observances in a zone", nested("VTIMEZONE", "STANDARD", 300'000, "BEGIN:STANDARD\r\n")},
      {"names the library reads as BEGIN", nested("VEVENT", "X", 100'000, "begin  ;x=1:X\r\n")},
      {"folded BEGIN lines", nested("VEVENT", "X", 100'000, "BEG\r\n IN:X\r\n")},
      {"one level past the bound", nested("VEVENT", "VALARM", 8, "BEGIN:VALARM\r\n")},
  };
  for (const auto& c : cases) {
    auto got = read(c.feed);
    EXPECT_EQ(got.unreadable, damaged) << c.what;
    EXPECT_TRUE(got.events.empty()) << c.what;
  }
  // As deep as the bound allows, and END lines of any name closing a level as the library
  // closes them, the event reads.
  EXPECT_EQ(titles(read(nested("VEVENT", "VALARM", 7, "BEGIN:VALARM\r\n")).events), std::vector<std::string>{"x"});
  std::string closed = "BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:x\r\n";
  for (int i = 0; i < 100'000; ++i) closed += "BEGIN:VALARM\r\nEND:X-OTHER\r\n";
  EXPECT_EQ(titles(read(closed + "END:VEVENT\r\n").events), std::vector<std::string>{"x"});
}

// One long line cost the library's line reader time that grows with the square of its length
// (a 9 MB title took 9 s). The library now gets lines of at most 4,096 bytes: a long title keeps
// its beginning, a long list of exceptions is split, and anything else that long is left out.
TEST_F(IcalParseTest, LongLinesReachTheLibraryWithinABound) {
  testing::MemoryBound bound(512u << 20);
  const std::string big(9'000'000, 'x');
  auto event_with = [](const std::string& lines) {
    return "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nUID:u\r\nDTSTART:20250505T090000\r\n" + lines +
           "END:VEVENT\r\nEND:VCALENDAR\r\n";
  };
  auto title = read(event_with("SUMMARY:" + std::string(3000, 'a') + "\xEA\xB0\x80" + big + "\r\n"));
  ASSERT_EQ(title.events.size(), 1u);
  EXPECT_EQ(title.events[0].title.size(), 4096u - 8u);  // "SUMMARY:" and the text, up to the bound
  EXPECT_TRUE(title.events[0].title.starts_with(std::string(3000, 'a') + "\xEA\xB0\x80x"));
  EXPECT_TRUE(title.events[0].title.ends_with("x\xE2\x80\xA6"));
  EXPECT_LE(title.work.longest_line, 4096u);

  auto described = read(event_with("DESCRIPTION:" + big + "\r\nSUMMARY:설명이 긴 일정\r\nATTACH;ENCODING=BASE64;VALUE=BINARY:" + big +
                                   "\r\n"));
  EXPECT_EQ(titles(described.events), std::vector<std::string>{"설명이 긴 일정"});
  EXPECT_LE(described.work.longest_line, 4096u);

  // 1,000 exception dates in one line: every one still removes its day.
  std::string exdates = "EXDATE:20250506T090000";
  for (int i = 1; i < 1000; ++i) exdates += ",20250506T090000";
  exdates += ",20250507T090000";
  auto excepted = read(event_with("RRULE:FREQ=DAILY;COUNT=4\r\n" + exdates + "\r\n"));
  EXPECT_EQ(records(excepted.events), (std::vector<std::string>{"2025-05-05T09:00 2025-05-05T10:00", "2025-05-08T09:00 2025-05-08T10:00"}));
  EXPECT_LE(excepted.work.longest_line, 4096u);

  // A whole feed on one line is no calendar, and costs one pass.
  auto one_line = read("BEGIN:VEVENT " + std::string(10 << 20, 'y'));
  EXPECT_TRUE(one_line.events.empty());
  EXPECT_LE(one_line.work.longest_line, 4096u);
}

// Each zone costs its changes worked out year by year: a feed gets 32 of them, and a TZID past
// that reads as local time.
TEST_F(IcalParseTest, ZoneWorkIsBounded) {
  std::string feed;
  for (int i = 0; i < 40; ++i)
    feed += fmt::format(
        "BEGIN:VTIMEZONE\r\nTZID:z{0}\r\nBEGIN:STANDARD\r\nDTSTART:16010101T000000\r\nTZOFFSETFROM:+0300\r\n"
        "TZOFFSETTO:+0300\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
        "BEGIN:VEVENT\r\nDTSTART;TZID=z{0}:20250505T090000\r\nEND:VEVENT\r\n",
        i);
  auto got = read(feed).events;
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(got[31].start, "2025-05-05T15:00");
  EXPECT_EQ(got[32].start, "2025-05-05T09:00");
}

TEST_F(IcalParseTest, BadInputNeverBreaks) {
  EXPECT_TRUE(read("").events.empty());
  EXPECT_TRUE(read("<html>\xFF\xFE</html>").events.empty());
  std::string noise;
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>((i * 7919) % 256);
  for (const std::string& body : {noise, std::string("DTSTART:20250505T090000\r\n") + noise,
                                  "DTSTART:20250505T090000\r\nRRULE:" + noise, "DTSTART;TZID=" + noise + ":20250505T090000"})
    EXPECT_NO_FATAL_FAILURE(read("BEGIN:VEVENT\r\n" + body + "\r\nEND:VEVENT\r\n")) << body.size();
  // A NUL byte costs at most the component it is in.
  using namespace std::string_literals;
  auto nul = read("BEGIN:VEVENT\r\nDTSTART:20250505T090000\r\nSUMMARY:a\0b\r\nEND:VEVENT\r\n"s +
                  "BEGIN:VEVENT\r\nDTSTART:20250506T090000\r\nEND:VEVENT\r\n");
  ASSERT_FALSE(nul.events.empty());
  EXPECT_EQ(nul.events.back().start, "2025-05-06T09:00");
}

// UTC times past the clock's nanosecond range (after 2262, as "forever" ends of rules are often
// written) take the zone's last known offset, not one from a wrapped-around moment. Seoul as the
// zone database names it (before 1908 its offset was 8:27:52), and as a rule, the only form that
// the Windows C runtime reads; each where this system reads it as Seoul.
TEST_F(IcalParseTest, UtcTimesCenturiesAwayKeepTheZonesOffset) {
  bool read_one = false;
  for (const char* seoul : {"Asia/Seoul", "KST-9"}) {
    set_env("TZ", seoul);
    if (platform::utc_offset(chr::sys_seconds(chr::sys_days(chr::year(2026) / 3 / 2))) != chr::hours(9)) continue;
    read_one = true;
    auto start = [](const std::string& value) { return records(event("DTSTART:" + value + "\r\nDURATION:PT0S")); };
    EXPECT_EQ(start("24000101T000000Z"), (std::vector<std::string>{"2400-01-01T09:00 2400-01-01T09:00"})) << seoul;
    EXPECT_EQ(start("99991231T150000Z"), (std::vector<std::string>{"10000-01-01T00:00 10000-01-01T00:00"}))
        << seoul;
    EXPECT_EQ(start("20260302T000000Z"), (std::vector<std::string>{"2026-03-02T09:00 2026-03-02T09:00"})) << seoul;
    auto forever = event("DTSTART:20250505T000000Z\r\nRRULE:FREQ=DAILY;UNTIL=99991231T235959Z");
    ASSERT_EQ(forever.size(), 397u) << seoul;  // every day from 2025-05-05 to the window's end, 2026-06-05
    EXPECT_EQ(forever[1].start, "2025-05-06T09:00") << seoul;
    EXPECT_EQ(forever.back().start, "2026-06-05T09:00") << seoul;
    // COUNT and UNTIL together, which RFC 5545 forbids, make the rule unreadable: the start alone.
    EXPECT_EQ(records(event("DTSTART:20250505T000000Z\r\nRRULE:FREQ=DAILY;COUNT=2;UNTIL=99991231T235959Z")),
              (std::vector<std::string>{"2025-05-05T09:00 2025-05-05T10:00"}))
        << seoul;
  }
  EXPECT_TRUE(read_one) << "neither spelling of Seoul was read";
}

}  // namespace
}  // namespace vellumar::school
