// The console's brief and state commands, run through the built program.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "testsupport/run_program.h"
#include "testsupport/system_texts.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using ::testing::HasSubstr;
using testing::read_file;
using testing::run_program;
using ::testing::StartsWith;
using testing::write_file;

const char* kUsage = "brief <아침|마감|다음주> [--date 2026-11-06] [--post] [--json]\n";

class BriefCommandTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    drive_ = root() / "drive";
    write_file(drive_ / "00 업무 세션" / "공통" / "학교 현황 DB" / "04 학사일정.md",
               "## 1. 학기\n| 1학기 | 3. 2. ~ 7. 20. |\n## 4. 행사\n| 3. 10.(화) | 진단평가 |\n");
    set_env("VELLUMAR_DRIVE", drive_.string());
  }
  testing::ProgramRun cli(std::vector<std::string> args) {
    return run_program(VELLUMAR_CLI_PATH, args);
  }
  fs::path drive_;
};

TEST_F(BriefCommandTest, KindsAndDates) {
  for (std::vector<std::string> args : {std::vector<std::string>{"brief"},
                                        {"brief", "note"},
                                        {"brief", "다음", "주"},
                                        {"brief", "--post", "아침"}}) {
    auto run = cli(args);
    EXPECT_EQ(run.out, kUsage) << args.back();
    EXPECT_EQ(run.code, 2);
  }
  for (const char* bad : {"2026-13-01", "   ", "언젠가"}) {
    auto run = cli({"brief", "아침", "--date", bad});
    // The reply's trailing white space is trimmed like every reply's.
    EXPECT_EQ(run.out, std::string(bad[0] == ' ' ? "날짜를 읽지 못했습니다:"
                                                 : std::string("날짜를 읽지 못했습니다: ") + bad) +
                           "\n");
    EXPECT_EQ(run.code, 2);
  }
  auto text = cli({"brief", "다음 주", "--date", "3. 9."});
  EXPECT_EQ(text.code, 0) << text.out;
  EXPECT_THAT(text.out, StartsWith("# 다음 주 미리보기 재료 · "));
  EXPECT_THAT(text.out, HasSubstr("-03-09\n\n- 수업일: "));
  EXPECT_THAT(text.out, HasSubstr("- 구글 캘린더: 연결 안 됨 → 캘린더 커넥터로 따로 확인\n"));

  auto as_json = cli({"brief", "week", "--json", "--date", "2026-03-06"});
  json reply = json::parse(as_json.out);
  EXPECT_EQ(reply["kind"], "week");
  EXPECT_EQ(reply["title"], "다음 주 미리보기");
  EXPECT_EQ(reply["date"], "2026-03-06");
  EXPECT_THAT(reply["text"].get<std::string>(),
              HasSubstr("## 3. 10.(화) (1)\n- 진단평가 (학사)\n"));
  EXPECT_FALSE(fs::exists(data() / "board.json"));
}

TEST_F(BriefCommandTest, PostingPutsItOnTheBoard) {
  auto run = cli({"brief", "마감", "--post", "--json", "--date", "2026-03-09"});
  EXPECT_EQ(run.out, "브리핑 #1 올림 (마감 점검)\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(cli({"brief", "아침", "--target", "--post"}).out, "브리핑 #2 올림 (아침 브리핑)\n");
  json brief = json::parse(read_file(data() / "board.json"))["briefs"][0];
  EXPECT_EQ(brief["kind"], "deadline");
  EXPECT_EQ(brief["title"], "마감 점검");
  EXPECT_EQ(brief["by"], "vellumar brief");
  EXPECT_THAT(brief["text"].get<std::string>(), HasSubstr("- 구글 캘린더: 연결 안 됨\n"));
}

TEST_F(BriefCommandTest, WithoutTheDriveNothingIsWritten) {
  set_env("VELLUMAR_DRIVE", std::nullopt);
  set_env("FIELD_RUNNER_DRIVE", std::nullopt);
  auto run = cli({"brief", "아침", "--post"});
  EXPECT_EQ(run.out, "드라이브(내 드라이브)를 찾지 못해 재료를 모을 수 없습니다\n");
  EXPECT_EQ(run.code, 2);
  // The dashboard record still comes, with its drive parts null.
  auto state = cli({"state"});
  EXPECT_EQ(state.code, 0);
  json view = json::parse(state.out);
  EXPECT_TRUE(view["drive"].is_null());
  EXPECT_TRUE(view["sources"].is_null());
  EXPECT_EQ(view["board"]["rev"], 0);
}

TEST_F(BriefCommandTest, StateIsAlwaysJson) {
  auto run = cli({"state", "--json"});
  ASSERT_EQ(run.code, 0);
  json view = json::parse(run.out);
  EXPECT_EQ(view["drive"], drive_.string());
  EXPECT_EQ(view["sources"]["school"]["events"][0]["title"], "진단평가");
  EXPECT_EQ(cli({"state"}).out, run.out);
  auto no_home = run_program(VELLUMAR_CLI_PATH, {"state"},
                             {.env = {{"USERPROFILE", std::nullopt}, {"HOME", std::nullopt}}});
  EXPECT_EQ(no_home.out, testing::no_user_dirs_text() + "\n");
  EXPECT_EQ(no_home.code, 2);
}

}  // namespace
}  // namespace vellumar::cli
