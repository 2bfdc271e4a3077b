// The console's board grammar, run through the built program against a private data folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using testing::read_file;
using testing::run_program;
using testing::write_file;

const std::string kUsage =
    "vellumar-cli board — 상황판에 보고\n"
    "  board session <세션> <상태> [\"<지금 하는 일>\"]   상태: 대기|작업중|확인필요|완료\n"
    "  board need <세션> \"<확인할 것>\" [--due 11. 3.] [--path <파일>]\n"
    "  board resolve <번호> [--by <누가>]\n"
    "  board log <세션> \"<한 일>\" [--path <파일>]\n"
    "  board brief <아침|마감|다음주|기타> (\"<글>\" | --file <md> | -) [--title <제목>] [--by "
    "<루틴>]\n"
    "  board show | reset\n";

class BoardCommandTest : public testing::TempHomeTest {
 protected:
  testing::ProgramRun cli(std::vector<std::string> args, testing::RunOptions options = {}) {
    args.insert(args.begin(), "board");
    return run_program(VELLUMAR_CLI_PATH, args, options);
  }
  json board() { return json::parse(read_file(data() / "board.json")); }
};

TEST_F(BoardCommandTest, UsageAndUnknownSubcommands) {
  for (std::vector<std::string> args : {std::vector<std::string>{}, {"--json", "show"}, {"--x"}}) {
    auto run = cli(args);
    EXPECT_EQ(run.out, kUsage);
    EXPECT_EQ(run.code, 0);
  }
  auto unknown = cli({"Show"});
  EXPECT_EQ(unknown.out, kUsage);
  EXPECT_EQ(unknown.code, 2);
  // Only as the very first word.
  auto late = run_program(VELLUMAR_CLI_PATH, {"--json", "board", "show"});
  EXPECT_THAT(late.out, ::testing::StartsWith("모르는 명령입니다: board\n\n"));
  EXPECT_EQ(late.code, 2);
}

TEST_F(BoardCommandTest, ShowPrintsTheBoardAsJson) {
  auto run = cli({"show", "--json"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out,
            "{\n  \"sessions\": {},\n  \"needs\": [],\n  \"todos\": [],\n  \"briefs\": [],\n  "
            "\"log\": [],\n"
            "  \"seq\": 0,\n  \"rev\": 0\n}\n");
  EXPECT_FALSE(fs::exists(data() / "board.json"));
}

TEST_F(BoardCommandTest, ReportsReachTheBoard) {
  auto session = cli({"session", "01 MCP", "작업중", "양식 정리", "나머지", "무시"});
  EXPECT_EQ(session.out, "상황판 갱신됨\n");
  EXPECT_EQ(board()["sessions"]["드라이브 DB 매니저"]["task"], "양식 정리");

  // An option takes exactly one word; the word after it joins the text.
  auto cut = cli({"need", "s1", "check", "the", "form", "--due", "11.", "3."});
  EXPECT_EQ(cut.out, "오류: 날짜를 읽지 못했습니다: \"11.\" (예: 2026-11-03 또는 \"11. 3.\")\n");
  auto need = cli({"need", "s1", "check", "the", "form", "--path", "11.", "3.", "--by", "--x"});
  EXPECT_EQ(need.out, "확인 필요 #1\n상황판 갱신됨\n");
  json n = board()["needs"][0];
  EXPECT_EQ(n["text"], "check the form 3.");
  EXPECT_EQ(n["path"], "11.");
  EXPECT_EQ(n["due"], nullptr);
  ASSERT_EQ(cli({"need", "s1", "check", "the", "form", "--due", "11. 3."}).code, 0);
  EXPECT_EQ(board()["needs"][1]["text"], "check the form");
  EXPECT_THAT(board()["needs"][1]["due"].get<std::string>(), ::testing::EndsWith("-11-03"));

  EXPECT_EQ(cli({"resolve", "+1"}).out, "상황판 갱신됨\n");
  EXPECT_EQ(board()["needs"][0]["doneBy"], "세션");
  EXPECT_EQ(cli({"resolve", "2", "--by", "김 선생"}).code, 0);
  EXPECT_EQ(board()["needs"][1]["doneBy"], "김 선생");

  EXPECT_EQ(cli({"log", "s1", "양식", "보냄", "--path", "a.hwp"}).out, "상황판 갱신됨\n");
  json log = board()["log"].back();
  EXPECT_EQ(log["text"], "양식 보냄");
  EXPECT_EQ(log["path"], "a.hwp");

  auto brief = cli({"brief", "다음주", "# 제목", "본문", "--by", "루틴 A"});
  EXPECT_EQ(brief.out, "브리핑 #3\n상황판 갱신됨\n");
  EXPECT_EQ(board()["briefs"][0]["text"], "# 제목 본문");
  EXPECT_EQ(board()["briefs"][0]["by"], "루틴 A");

  EXPECT_EQ(cli({"reset"}).out, "상황판 갱신됨\n");
  EXPECT_EQ(board()["needs"], json::array());
}

TEST_F(BoardCommandTest, BriefTextFromStdinOrFile) {
  auto piped =
      cli({"brief", "아침", "-", "--title", "오늘"}, {.stdin_bytes = "첫 줄\r\n둘째 줄\r\n"});
  EXPECT_EQ(piped.code, 0) << piped.out;
  EXPECT_EQ(board()["briefs"][0]["text"], "첫 줄\n둘째 줄");
  EXPECT_EQ(board()["briefs"][0]["title"], "오늘");

  write_file(root() / "b.md", "파일 글");
  ASSERT_EQ(cli({"brief", "기타", "--file", (root() / "b.md").string()}).code, 0);
  EXPECT_EQ(board()["briefs"][1]["text"], "파일 글");

  auto missing = cli({"brief", "기타", "--file", (root() / "none.md").string()});
  EXPECT_EQ(missing.out, "오류: 파일이나 폴더가 없습니다\n");
  EXPECT_EQ(missing.code, 2);
}

// A brief's text is read up to a bound in a console whose address space holds far less than the
// input: a device without end, a two-gigabyte file, and 64 MiB on standard input.
TEST_F(BoardCommandTest, HugeBriefInputsAreRefusedWithinAMemoryBound) {
  write_file(root() / "big.md", "");
  fs::resize_file(root() / "big.md", std::uintmax_t{2} << 30);
  struct Case {
    std::vector<std::string> args;
    std::string input;
    std::string out;
  } cases[] = {
      {{"--file", "/dev/zero"}, "", "오류: 「zero」 파일이 너무 큽니다(1 MiB까지 읽습니다)\n"},
      {{"--file", (root() / "big.md").string()}, "",
       "오류: 「big.md」 파일이 너무 큽니다(1 MiB까지 읽습니다)\n"},
      {{"-"}, std::string(64u << 20, 'x'), "오류: 입력이 너무 큽니다(1 MiB까지 읽습니다)\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--as=" + std::to_string(192 << 20), "--", VELLUMAR_CLI_PATH,
                                     "board", "brief", "기타"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = run_program("/usr/bin/prlimit", args, {.stdin_bytes = c.input});
    EXPECT_EQ(run.out, c.out) << run.err;
    EXPECT_EQ(run.code, 2);
  }
  EXPECT_FALSE(fs::exists(data() / "board.json"));
}

TEST_F(BoardCommandTest, RefusalsComeBackAfterTheErrorWord) {
  struct Case {
    std::vector<std::string> args;
    const char* out;
  };
  const Case cases[] = {
      {{"resolve", "12x"}, "오류: 번호가 없습니다.\n"},
      {{"resolve", "99999999999999999999"}, "오류: 번호가 없습니다.\n"},
      {{"resolve", "-"}, "오류: 번호가 없습니다.\n"},
      {{"resolve", "12"}, "오류: 확인 필요 #12 이(가) 없습니다.\n"},
      {{"need"}, "오류: 확인할 내용이 비어 있습니다.\n"},
      {{"log", "s"}, "오류: 기록할 내용이 비어 있습니다.\n"},
      {{"session"}, "오류: 세션 이름이 비어 있습니다.\n"},
      {{"session", "s", "busy"},
       "오류: 알 수 없는 상태: \"busy\" (가능한 값: 대기, 작업중, 확인필요, 완료)\n"},
      {{"brief", "note"}, "오류: 브리핑 내용이 비어 있습니다.\n"},
  };
  for (const Case& c : cases) {
    auto run = cli(c.args);
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.code, 2);
  }
  EXPECT_FALSE(fs::exists(data() / "board.json"));
}

// Agent sessions report at the same moment from separate processes: every report lands.
TEST_F(BoardCommandTest, ConcurrentProcessesLoseNoReport) {
  constexpr int kProcesses = 12;
  std::vector<std::thread> threads;
  std::vector<testing::ProgramRun> runs(kProcesses);
  for (int i = 0; i < kProcesses; ++i)
    threads.emplace_back([&, i] { runs[i] = cli({"need", "s" + std::to_string(i), "확인", std::to_string(i)}); });
  for (auto& t : threads) t.join();
  for (const auto& run : runs) EXPECT_EQ(run.code, 0) << run.out << run.err << run.start_error;
  json b = board();
  ASSERT_EQ(b["needs"].size(), std::size_t{kProcesses});
  std::set<std::int64_t> ids;
  for (const json& n : b["needs"]) ids.insert(n["id"].get<std::int64_t>());
  EXPECT_EQ(ids.size(), std::size_t{kProcesses});
  EXPECT_EQ(b["rev"], kProcesses);
  EXPECT_EQ(b["log"].size(), std::size_t{kProcesses});
}

}  // namespace
}  // namespace vellumar::cli
