// The prerequisite commands through the console program.
#include <filesystem>

#include <gtest/gtest.h>

#include "cli/prereq_fixture.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;

class PrereqTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("ProgramFiles", (root() / "pf").string());
    set_env("ProgramW6432", (root() / "pf").string());  // what Wine hands a 64-bit child as ProgramFiles
    set_env("ProgramFiles(x86)", (root() / "pf86").string());
    set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "agents").string());
  }
};

TEST_F(PrereqTest, TheListAsText) {
  write_file(roaming() / "Claude" / "claude_desktop_config.json", "{}");
  auto run = run_program(VELLUMAR_CLI_PATH, {"prereq"});
  EXPECT_EQ(run.out,
            "준비물 (winget 없음 — 깔 때 먼저 갖춤(안 되면 다운로드 페이지))\n"
            "  × 꼭    Claude Code (명령어판) — VELLUMAR AI 관제가 일을 시키는 Claude 입니다\n"
            "  × 권함   Codex (GPT 명령어판) — VELLUMAR AI 관제가 일을 시키는 ChatGPT 입니다\n"
            "  × 권함   Antigravity (제미나이 명령어판) — VELLUMAR AI 관제가 일을 시키는 Gemini 입니다\n"
            "  ○ 고름   Claude 데스크톱 — 창으로 쓰는 Claude 앱입니다(명령어판 AI 가 있으면 없어도 됩니다)\n"
            "  × 권함   구글 드라이브 데스크톱 — 업무 폴더를 학교·집 PC 에서 같이 씁니다\n"
            "  × 권함   크롬 — AI 가 나이스·K-에듀파인을 다룰 때 씁니다\n"
            "  × 고름   VELLUMAR 업무 크롬 확장 — 고르는 것입니다. 없으면 AI 가 K-에듀파인(기안기 열기 포함)·나이스·"
            "업무포털 화면을 다룰 수 없습니다\n"
            "  × 고름   카카오톡 PC — 카카오톡 도구를 쓸 때만\n");
  EXPECT_EQ(run.code, 0);

  set_env("VELLUMAR_TEST_WINGET", (root() / "winget.log").string());
  run = run_program(VELLUMAR_CLI_PATH, {"prereq", "--json"});
  EXPECT_EQ(run.code, 0);
  EXPECT_TRUE(run.out.starts_with("[\n  {\n    \"id\": \"claude-code\",\n    \"label\": \"Claude Code (명령어판)\",\n"
                                  "    \"why\": \"VELLUMAR AI 관제가 일을 시키는 Claude 입니다\",\n"
                                  "    \"need\": \"required\",\n    \"installed\": false,\n"
                                  "    \"winget\": \"Anthropic.ClaudeCode\",\n"))
      << run.out;
  run = run_program(VELLUMAR_CLI_PATH, {"prereq"});
  EXPECT_TRUE(run.out.starts_with("준비물 (winget 있음)\n")) << run.out;
}

TEST_F(PrereqTest, InstallAllLeavesOutOptionalRowsAndRowsWithoutWinget) {
  const fs::path log = root() / "winget.log";
  set_env("VELLUMAR_TEST_WINGET", log.string());
  auto run = run_program(VELLUMAR_CLI_PATH, {"prereq", "install", "all"});
  EXPECT_EQ(run.out,
            "○ Claude Code (명령어판) 깔림(시험)\n○ Codex (GPT 명령어판) 깔림(시험)\n"
            "○ Antigravity (제미나이 명령어판) 깔림(시험)\n"
            "○ Claude 데스크톱 깔림(시험) · Claude 를 켜고 로그인하세요\n"
            "○ 구글 드라이브 데스크톱 깔림(시험) · 학교 업무 구글 계정으로 로그인하세요\n○ 크롬 깔림(시험)\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(log).find("Kakao"), std::string::npos);

  run = run_program(VELLUMAR_CLI_PATH, {"prereq", "install", "tetris", "--json"});
  EXPECT_EQ(run.out, "[\n  {\n    \"id\": \"tetris\",\n    \"ok\": false,\n    \"text\": \"모르는 프로그램\"\n  }\n]\n");
  EXPECT_EQ(run.code, 1);
  run = run_program(VELLUMAR_CLI_PATH, {"prereq", "install", "tetris"});
  EXPECT_EQ(run.out, "× 모르는 프로그램\n");
  EXPECT_EQ(run.code, 1);

  run = run_program(VELLUMAR_CLI_PATH, {"prereq", "install"});
  EXPECT_EQ(run.out, "prereq install <claude-code|codex|agy|claude|gdrive|chrome|chrome-ext|kakao|all>\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(PrereqTest, NothingMissing) {
  install_every_prereq(root());
  write_file(roaming() / "Claude" / "claude_desktop_config.json", "{}");
  auto run = run_program(VELLUMAR_CLI_PATH, {"prereq", "install", "all"});
  EXPECT_EQ(run.out, "빠진 것이 없습니다\n");
  EXPECT_EQ(run.code, 0);
}

}  // namespace
}  // namespace vellumar::cli
