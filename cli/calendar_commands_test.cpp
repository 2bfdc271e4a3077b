// The iCal subscription commands, run through the built console program.
#include <chrono>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/loopback_server.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class CalendarCommandTest : public testing::TempHomeTest {
 protected:
  testing::ProgramRun cli(std::vector<std::string> args, std::string input = "") {
    return testing::run_program(VELLUMAR_CLI_PATH, args, {.stdin_bytes = std::move(input)});
  }
  fs::path settings() const { return roaming() / "VELLUMAR" / "settings.json"; }
};

TEST_F(CalendarCommandTest, ListAddAndRemove) {
  for (std::vector<std::string> args : {std::vector<std::string>{"calendar"}, {"calendar", "list"}, {"calendar", "zzz"}}) {
    auto run = cli(args);
    EXPECT_EQ(run.out, "캘린더:\n");
    EXPECT_EQ(run.code, 0);
  }
  auto added = cli({"calendar", "add", "학교"}, " webcal://cal.example/s.ics\n");
  EXPECT_EQ(added.out, "학교: 주소를 보관소에 넣었습니다\n");
  EXPECT_EQ(added.code, 0);
  EXPECT_EQ(read_file(vault() / "ical" / "학교"), "https://cal.example/s.ics");
  // The address never appears in a reply.
  EXPECT_EQ(cli({"calendar", "add", "둘"}, "https://cal.example/t.ics").code, 0);
  EXPECT_EQ(cli({"calendar"}).out, "캘린더: 학교, 둘\n");

  auto usage = cli({"calendar", "add"}, "https://cal.example/u.ics");
  EXPECT_EQ(usage.out, "calendar add <이름> — 주소는 표준 입력으로\n");
  EXPECT_EQ(usage.code, 2);
  auto empty = cli({"calendar", "add", "셋"});
  EXPECT_EQ(empty.out, "https:// 로 시작하는 iCal 주소를 넣어 주세요.\n");
  EXPECT_EQ(empty.code, 2);
  auto flood = cli({"calendar", "add", "넷"}, "https://cal.example/" + std::string(1 << 20, 'a'));
  EXPECT_EQ(flood.out, "입력이 너무 큽니다(64 KiB까지 읽습니다)\n");
  EXPECT_EQ(flood.code, 2);

  auto removed = cli({"calendar", "remove", "학교"});
  EXPECT_EQ(removed.out, "지웠습니다\n");
  EXPECT_FALSE(fs::exists(vault() / "ical" / "학교"));
  EXPECT_EQ(cli({"calendar"}).out, "캘린더: 둘\n");
  EXPECT_EQ(cli({"calendar", "remove"}).out, "지웠습니다\n");
  EXPECT_EQ(cli({"calendar"}).out, "캘린더: 둘\n");
}

TEST_F(CalendarCommandTest, RefreshReportsEachFeed) {
  testing::LoopbackServer server;
  server.server().Get("/feed.ics", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20300101\r\nSUMMARY:a\r\nEND:VEVENT\r\n", "text/calendar");
  });
  server.server().Get("/many.ics", [](const httplib::Request&, httplib::Response& res) {
    std::string feed;  // past the cap of events inside the window
    for (int i = 0; i < 300; ++i) feed += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:20200101\r\nRRULE:FREQ=DAILY\r\nEND:VEVENT\r\n";
    res.set_content(feed, "text/calendar");
  });
  server.start();
  EXPECT_EQ(cli({"calendar", "refresh"}).out, "일정 0건 ·\n");
  write_file(vault() / "ical" / "학교", server.url("/feed.ics"));
  write_file(vault() / "ical" / "막힘", server.url("/none"));
  write_file(settings(), R"({"calendars":["학교","막힘","빠짐"]})");
  for (int i = 0; i < 2; ++i) {  // the console never reuses the cache
    auto run = cli({"calendar", "refresh"});
    EXPECT_EQ(run.out, "일정 1건 · 학교 됨, 막힘 응답 404, 빠짐 주소가 보관소에 없음\n");
    EXPECT_EQ(run.code, 0);
  }
  EXPECT_EQ(server.requests().size(), 4u);
  EXPECT_NE(read_file(data() / "ical-cache.json").find(R"("events":[{"start":"2030-01-01")"), std::string::npos);
  write_file(vault() / "ical" / "큼", server.url("/many.ics"));
  write_file(settings(), R"({"calendars":["큼"]})");
  EXPECT_EQ(cli({"calendar", "refresh"}).out, "일정 100000건 · 큼 됨(일정이 너무 많아 일부만 읽었습니다)\n");
}

// Feeds that crashed the reader, made it slow or hid an event, each beside the others: a damaged
// feed is its row's error and the rest still show.
TEST_F(CalendarCommandTest, RefreshSurvivesHostileFeeds) {
  using namespace std::chrono;
  // Days inside the reader's window, whatever day the test runs.
  auto day = [](int from_today) {
    const year_month_day d(floor<days>(system_clock::now()) + days(from_today));
    return fmt::format("{:04}{:02}{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                       static_cast<unsigned>(d.day()));
  };
  std::string nested = "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + day(3) + "\r\nSUMMARY:x\r\n";
  for (int i = 0; i < 300'000; ++i) nested += "BEGIN:VALARM\r\n";
  for (int i = 0; i < 300'000; ++i) nested += "END:VALARM\r\n";
  nested += "END:VEVENT\r\nEND:VCALENDAR\r\n";
  const std::string long_title = "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + day(3) + "\r\nSUMMARY:" +
                                 std::string(9'000'000, 'x') + "\r\nEND:VEVENT\r\n";
  std::string costly;
  for (int i = 0; i < 8; ++i)
    costly += fmt::format("BEGIN:VEVENT\r\nDTSTART:{}T090000\r\nRRULE:FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=30\r\n"
                          "SUMMARY:매초 {}\r\nEND:VEVENT\r\n",
                          day(-300), i);
  costly += "BEGIN:VEVENT\r\nDTSTART;VALUE=DATE:" + day(3) + "\r\nRRULE:FREQ=WEEKLY;COUNT=4\r\nSUMMARY:주간\r\nEND:VEVENT\r\n";
  const std::string moved = "BEGIN:VEVENT\r\nUID:m\r\nDTSTART;VALUE=DATE:" + day(3) +
                            "\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:연수\r\nEND:VEVENT\r\nBEGIN:VEVENT\r\nUID:m\r\n"
                            "RECURREN\r\n CE-ID;VALUE=DATE:" + day(4) + "\r\nDTSTART;VALUE=DATE:" + day(4) +
                            "\r\nSTATUS:CANCELLED\r\nEND:VEVENT\r\n";
  testing::LoopbackServer server;
  for (const auto& [path, body] : {std::pair<std::string, const std::string*>{"/nested.ics", &nested},
                                   {"/long.ics", &long_title}, {"/costly.ics", &costly}, {"/moved.ics", &moved}})
    server.server().Get(path, [body](const httplib::Request&, httplib::Response& res) { res.set_content(*body, "text/calendar"); });
  server.start();
  write_file(vault() / "ical" / "깊음", server.url("/nested.ics"));
  write_file(vault() / "ical" / "긺", server.url("/long.ics"));
  write_file(vault() / "ical" / "잦음", server.url("/costly.ics"));
  write_file(vault() / "ical" / "옮김", server.url("/moved.ics"));
  write_file(settings(), R"({"calendars":["깊음","긺","잦음","옮김"]})");
  auto run = cli({"calendar", "refresh"});
  EXPECT_EQ(run.out,
            "일정 7건 · 깊음 달력 파일이 망가져 읽지 않았습니다(구성 요소가 8겹 넘게 겹쳐 있음), 긺 됨, "
            "잦음 됨(반복이 너무 잦아 일부만 펼친 일정 8개: 매초 0, 매초 1, 매초 2, …), 옮김 됨\n");
  EXPECT_EQ(run.code, 0);
  auto cache = nlohmann::json::parse(read_file(data() / "ical-cache.json"));
  std::vector<std::string> seen;
  for (const auto& e : cache["events"]) {
    const std::string title = e["title"];
    seen.push_back(title.size() > 20 ? fmt::format("{} bytes", title.size()) : title + " " + e["start"].get<std::string>());
  }
  const auto iso = [&](int from_today) {
    std::string d = day(from_today);
    return d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2);
  };
  // The long title keeps its first 4,088 bytes and an ellipsis.
  EXPECT_EQ(seen, (std::vector<std::string>{"4088 bytes", "주간 " + iso(3), "주간 " + iso(10), "주간 " + iso(17),
                                            "주간 " + iso(24), "연수 " + iso(3), "연수 " + iso(5)}));
}

}  // namespace
}  // namespace vellumar::cli
