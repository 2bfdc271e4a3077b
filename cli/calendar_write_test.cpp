// Writing "calendar.json" and taking over plain secrets, through the built console program.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::read_file;
using testing::write_file;

class CalendarWriteTest : public testing::TempHomeTest {
 protected:
  testing::ProgramRun cli(std::vector<std::string> args, std::string input = "") {
    return testing::run_program(VELLUMAR_CLI_PATH, args, {.stdin_bytes = std::move(input)});
  }
  testing::ProgramRun write(const std::string& input) { return cli({"calendar", "write"}, input); }
  // The events of the written file.
  ordered_json events() {
    auto doc = ordered_json::parse(read_file(data() / "calendar.json"), nullptr, false);
    return doc.is_object() && doc.contains("events") ? doc["events"] : ordered_json();
  }
  std::string starts() {
    std::string out;
    for (const auto& e : events()) out += e["start"].get<std::string>() + " ";
    return out;
  }
};

TEST_F(CalendarWriteTest, TheFileItsFormAndTheReply) {
  auto run = write("[]");
  EXPECT_EQ(run.out, "calendar.json 에 일정 0건을 썼습니다.\n");
  EXPECT_EQ(run.code, 0);
  const std::string empty = read_file(data() / "calendar.json");
  EXPECT_TRUE(empty.starts_with("{\n  \"updatedAt\": \"")) << empty;
  EXPECT_TRUE(empty.ends_with("\",\n  \"source\": \"구글 캘린더 커넥터\",\n  \"events\": []\n}")) << empty;
  auto stamp = ordered_json::parse(empty)["updatedAt"].get<std::string>();
  ASSERT_EQ(stamp.size(), 24u) << stamp;  // 2026-05-20T01:02:03.456Z
  EXPECT_EQ(stamp[10], 'T');
  EXPECT_EQ(stamp[19], '.');
  EXPECT_EQ(stamp[23], 'Z');

  // From a file, with byte-order marks; the old file is replaced as a whole.
  const fs::path input = root() / "events.json";
  write_file(input, "\xEF\xBB\xBF\xEF\xBB\xBF" R"([{"title":"  회의 ","start":"2026-05-20T15:30:00+09:00",)"
                    R"("end":"2026-05-20T16:00","calendar":"학년"}])");
  run = cli({"calendar", "write", "--file", input.string()});
  EXPECT_EQ(run.out, "calendar.json 에 일정 1건을 썼습니다.\n");
  const std::string file = read_file(data() / "calendar.json");
  EXPECT_NE(file.find("  \"events\": [\n    {\n      \"start\": \"2026-05-20T15:30\",\n"
                      "      \"end\": \"2026-05-20T16:00\",\n      \"allDay\": false,\n"
                      "      \"title\": \"회의\",\n      \"calendar\": \"학년\"\n    }\n  ]\n}"),
            std::string::npos)
      << file;
  EXPECT_FALSE(file.ends_with("\n"));
  for (const auto& entry : fs::directory_iterator(data()))  // no temporary file stays behind
    EXPECT_EQ(entry.path().filename(), "calendar.json");
}

TEST_F(CalendarWriteTest, ElementsBecomeEvents) {
  struct Case {
    const char* name;
    const char* input;
    const char* events;  // the written events, compact
  };
  const Case cases[] = {
      {"a range of days, end exclusive",
       R"([{"title":"  수련회  ","date":"2026-05-20","endDate":"2026-05-23T00:00"}])",
       R"([{"start":"2026-05-20","allDay":true,"title":"수련회","calendar":"캘린더"},)"
       R"({"start":"2026-05-21","allDay":true,"title":"수련회","calendar":"캘린더"},)"
       R"({"start":"2026-05-22","allDay":true,"title":"수련회","calendar":"캘린더"}])"},
      {"an end on the day", R"([{"title":"a","date":"2026-05-20","endDate":"2026-05-20"}])",
       R"([{"start":"2026-05-20","allDay":true,"title":"a","calendar":"캘린더"}])"},
      {"an end before the day", R"([{"title":"a","date":"2026-05-20","endDate":"2026-05-01"}])",
       R"([{"start":"2026-05-20","allDay":true,"title":"a","calendar":"캘린더"}])"},
      {"an unreadable end", R"([{"title":"a","date":"2026-05-20","endDate":"내일"}])",
       R"([{"start":"2026-05-20","allDay":true,"title":"a","calendar":"캘린더"}])"},
      {"a range over the month's end", R"([{"title":"a","date":"2026-02-28","endDate":"2026-03-02"}])",
       R"([{"start":"2026-02-28","allDay":true,"title":"a","calendar":"캘린더"},)"
       R"({"start":"2026-03-01","allDay":true,"title":"a","calendar":"캘린더"}])"},
      {"a date wins over a start", R"([{"title":"a","date":"2026-05-20","start":"2026-05-20T09:00"}])",
       R"([{"start":"2026-05-20","allDay":true,"title":"a","calendar":"캘린더"}])"},
      {"a bad end of a timed event is null", R"([{"title":"a","start":"2026-05-20T09:00","end":"10시"}])",
       R"([{"start":"2026-05-20T09:00","end":null,"allDay":false,"title":"a","calendar":"캘린더"}])"},
      {"a bad date falls back to the start", R"([{"title":"a","date":"2026-02-30","start":"2026-05-20T09:00"}])",
       R"([{"start":"2026-05-20T09:00","end":null,"allDay":false,"title":"a","calendar":"캘린더"}])"},
      {"skipped elements",
       R"([7, "x", {"date":"2026-05-20"}, {"title":"   ","date":"2026-05-20"}, {"title":5,"date":"2026-05-20"},)"
       R"( {"title":"a"}, {"title":"a","start":"2026-05-20T25:00"}, {"title":"a","start":"2026-05-20"},)"
       R"( {"title":"a","date":"２０２６-05-20"}, {"title":"b","date":"2026-05-20","calendar":3}])",
       R"([{"start":"2026-05-20","allDay":true,"title":"b","calendar":"캘린더"}])"},
      {"sorted by start, all-day first on a day",
       R"([{"title":"c","start":"2026-05-20T09:00"},{"title":"b","date":"2026-05-20"},)"
       R"({"title":"a","start":"2026-05-19T23:00"},{"title":"d","start":"2026-05-20T09:00"}])",
       R"([{"start":"2026-05-19T23:00","end":null,"allDay":false,"title":"a","calendar":"캘린더"},)"
       R"({"start":"2026-05-20","allDay":true,"title":"b","calendar":"캘린더"},)"
       R"({"start":"2026-05-20T09:00","end":null,"allDay":false,"title":"c","calendar":"캘린더"},)"
       R"({"start":"2026-05-20T09:00","end":null,"allDay":false,"title":"d","calendar":"캘린더"}])"},
  };
  for (const auto& c : cases) {
    auto run = write(c.input);
    EXPECT_EQ(run.code, 0) << c.name << ": " << run.out;
    EXPECT_EQ(events().dump(), c.events) << c.name;
  }
}

TEST_F(CalendarWriteTest, LongTextsAreCut) {
  std::string title, calendar;
  for (int i = 0; i < 250; ++i) title += "가";
  for (int i = 0; i < 70; ++i) calendar += "나";
  ordered_json input = ordered_json::array({{{"title", title}, {"calendar", " " + calendar}, {"date", "2026-05-20"}}});
  ASSERT_EQ(write(input.dump()).code, 0);
  auto event = events()[0];
  EXPECT_EQ(event["title"].get<std::string>(), title.substr(0, 200 * 3));
  // The calendar is cut but not trimmed.
  EXPECT_EQ(event["calendar"].get<std::string>(), " " + calendar.substr(0, 59 * 3));
}

TEST_F(CalendarWriteTest, AtMostTwoThousandEvents) {
  ordered_json many = ordered_json::array();
  for (int i = 0; i < 3000; ++i) many.push_back({{"title", "a"}, {"date", "2026-05-20"}});
  auto run = write(many.dump());
  EXPECT_EQ(run.out, "calendar.json 에 일정 2000건을 썼습니다.\n");
  EXPECT_EQ(events().size(), 2000u);

  run = write(R"([{"title":"a","date":"2020-01-01","endDate":"2040-01-01"},{"title":"b","date":"2019-01-01"}])");
  EXPECT_EQ(run.out, "calendar.json 에 일정 2000건을 썼습니다.\n");
  auto list = events();
  ASSERT_EQ(list.size(), 2000u);
  EXPECT_EQ(list[0]["start"], "2020-01-01");
  EXPECT_EQ(list[1999]["title"], "a");

  // A range that ends at the limit leaves room for nothing after it.
  ordered_json tail = ordered_json::array();
  for (int i = 0; i < 1998; ++i) tail.push_back({{"title", "a"}, {"date", "2026-05-20"}});
  tail.push_back({{"title", "r"}, {"date", "2026-01-01"}, {"endDate", "2026-01-10"}});
  tail.push_back({{"title", "z"}, {"date", "2026-01-01"}});
  run = write(tail.dump());
  EXPECT_EQ(run.out, "calendar.json 에 일정 2000건을 썼습니다.\n");
  EXPECT_EQ(starts().substr(0, 22), "2026-01-01 2026-01-02 ");
}

TEST_F(CalendarWriteTest, BadInputKeepsTheOldFile) {
  ASSERT_EQ(write(R"([{"title":"a","date":"2026-05-20"}])").code, 0);
  const std::string before = read_file(data() / "calendar.json");
  auto run = write(R"({"events":[]})");
  EXPECT_EQ(run.out, "오류: 일정은 JSON 배열이어야 합니다.\n");
  EXPECT_EQ(run.code, 2);
  run = write("[{\"title\":");
  EXPECT_EQ(run.out, "오류: JSON 이 끝나기 전에 글이 끝났습니다\n");
  EXPECT_EQ(run.code, 2);
  run = write("");
  EXPECT_EQ(run.out, "오류: JSON 이 끝나기 전에 글이 끝났습니다\n");
  run = write("[{\"title\":\"a\"},\n  {\"title\" 1}]");
  EXPECT_EQ(run.out, "오류: 2 째 줄 12 째 칸: JSON 으로 읽을 수 없습니다\n");
  run = cli({"calendar", "write", "--file", (root() / "missing.json").string()});
  EXPECT_EQ(run.out, "오류: 파일이나 폴더가 없습니다\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(read_file(data() / "calendar.json"), before);

  // A data folder that cannot be made.
  write_file(root() / "blocked", "");
  run = testing::run_program(VELLUMAR_CLI_PATH, {"calendar", "write"},
                             {.env = {{"VELLUMAR_DATA", (root() / "blocked" / "data").string()}},
                              .stdin_bytes = "[]"});
  EXPECT_TRUE(run.out.starts_with("오류: ")) << run.out;
  EXPECT_EQ(run.code, 2);
}

// Inputs far larger than any export, in a console whose address space holds a quarter gigabyte:
// what passes the bound is refused before it is held, and what is read keeps only its events.
TEST_F(CalendarWriteTest, LargeInputsWithinAMemoryBound) {
  std::string numbers = "[";
  while (numbers.size() < (64u << 20)) numbers += "0,";
  write_file(root() / "big.json", numbers);
  std::string mixed = "[";
  while (mixed.size() < (14u << 20)) mixed += "0,";
  mixed += R"({"title":"a","date":"2026-05-20","endDate":"2026-05-23","notes":")" + std::string(1 << 20, 'x') +
           R"("},{"title":" b ","start":"2026-05-20T09:00"}])";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {"64 MiB on standard input", {}, numbers, "오류: 입력이 너무 큽니다(16 MiB까지 읽습니다)\n"},
      {"a 64 MiB file", {"--file", (root() / "big.json").string()}, "",
       "오류: 「big.json」 파일이 너무 큽니다(16 MiB까지 읽습니다)\n"},
      {"a device without end", {"--file", "/dev/zero"}, "",
       "오류: 「zero」 파일이 너무 큽니다(16 MiB까지 읽습니다)\n"},
      {"14 MiB of numbers and a 1 MiB member around two events", {}, mixed, "calendar.json 에 일정 4건을 썼습니다.\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--as=" + std::to_string(256 << 20), "--", VELLUMAR_CLI_PATH,
                                     "calendar", "write"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = testing::run_program("/usr/bin/prlimit", args, {.stdin_bytes = c.input});
    EXPECT_EQ(run.out, c.out) << c.what << run.err;
  }
  EXPECT_EQ(starts(), "2026-05-20 2026-05-20T09:00 2026-05-21 2026-05-22 ");
}

TEST_F(CalendarWriteTest, PlainSecretsAreListedAndTakenOver) {
  auto run = cli({"calendar", "plain"});
  EXPECT_EQ(run.out, "NOCTILA 기록 폴더에 평문 비밀이 없습니다\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(cli({"calendar", "plain", "--json"}).out, "[]\n");

  const fs::path old = home() / ".noctila" / "data" / "settings.json";
  const std::string old_text = R"({"calendars":[{"name":"학교","url":"https://cal.example/s.ics"}]})";
  write_file(old, old_text);
  run = cli({"calendar", "plain"});
  EXPECT_EQ(run.out, old.string() + " — iCal 비공개 주소 1개\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_FALSE(fs::exists(vault() / "ical" / "학교"));

  run = cli({"calendar", "plain", "import"});
  EXPECT_EQ(run.out, "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_FALSE(fs::exists(vault() / "ical" / "학교"));

  run = cli({"calendar", "plain", "import", "--real"});
  EXPECT_EQ(run.out, old.string() + " — iCal 비공개 주소 1개 (보관소로 옮김, 평문 파일은 그대로)\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(vault() / "ical" / "학교"), "https://cal.example/s.ics");
  EXPECT_EQ(read_file(old), old_text);
  EXPECT_EQ(cli({"calendar"}).out, "캘린더: 학교\n");

  // Listing again reads only, and finds the secret already in the vault.
  run = cli({"calendar", "plain", "--json"});
  EXPECT_EQ(run.out, "[\n  {\n    \"file\": " + ordered_json(old.string()).dump() +
                         ",\n    \"what\": \"iCal 비공개 주소 1개\",\n    \"imported\": true\n  }\n]\n");

  // A profile folder stands in for the home folder.
  const fs::path profile = root() / "profile";
  write_file(profile / "AppData" / "Local" / "FieldRunner" / "settings.json",
             R"({"calendars":[{"name":"집","url":"https://cal.example/h.ics"}]})");
  run = cli({"calendar", "plain", "import", "--profile", profile.string()});
  EXPECT_EQ(run.out, (profile / "AppData" / "Local" / "FieldRunner" / "settings.json").string() +
                         " — iCal 비공개 주소 1개 (보관소로 옮김, 평문 파일은 그대로)\n");
  EXPECT_EQ(read_file(vault() / "ical" / "집"), "https://cal.example/h.ics");
}

}  // namespace
}  // namespace vellumar::cli
