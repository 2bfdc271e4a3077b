// The quick start through the console program, with fake agents and the test payload.
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/school/google_client.h"
#include "cli/prereq_fixture.h"
#include "testsupport/fake_program.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using nlohmann::ordered_json;
using testing::read_file;
using testing::run_program;
using testing::write_file;

const fs::path kInstallData = fs::path(VELLUMAR_TESTDATA) / ".." / ".." / "core" / "install" / "testdata";

class StartTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_DRIVE", (root() / "no-drive").string());
    set_env("VELLUMAR_PAYLOAD", std::nullopt);
    set_env("VELLUMAR_TEST_GOOGLE", std::nullopt);
    set_env("VELLUMAR_TEST_BUILTIN_GOOGLE", std::nullopt);
    set_env("ProgramFiles", (root() / "pf").string());
    set_env("ProgramW6432", (root() / "pf").string());  // what Wine hands a 64-bit child as ProgramFiles
    set_env("ProgramFiles(x86)", (root() / "pf86").string());
    set_env("VELLUMAR_TEST_CHAT_DIR", (root() / "agents").string());
    set_env("VELLUMAR_TEST_WINGET", winget_log().string());
    fs::create_directories(root() / "agents");
    fs::copy(kInstallData / "profiles" / "one" / "home", home(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  testing::ProgramRun start(std::vector<std::string> extra) {
    std::vector<std::string> args = {"start", "--real", "--from", (kInstallData / "payload").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return run_program(VELLUMAR_CLI_PATH, args);
  }
  // An empty program: in test mode its sign-in is a file in the test vault.
  void agent(const std::string& file_name) {
    write_file(root() / "agents" / file_name, "");
    fs::permissions(root() / "agents" / file_name, fs::perms::owner_all);
  }
  fs::path winget_log() const { return root() / "winget.log"; }
  ordered_json settings() const {
    return ordered_json::parse(read_file(roaming() / "VELLUMAR" / "settings.json"), nullptr, false);
  }
};

TEST_F(StartTest, WithoutTargetOrEmailNothingHappens) {
  auto run = run_program(VELLUMAR_CLI_PATH, {"start", "--email", "kim@school.kr"});
  EXPECT_EQ(run.out, "어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).\n");
  EXPECT_EQ(run.code, 2);
  for (std::vector<std::string> extra : {std::vector<std::string>{}, {"--email"}, {"--email", "", "--json"}}) {
    run = start(extra);
    EXPECT_EQ(run.out, "--email <아이디> 를 주세요(예: teacher@school.go.kr)\n");
    EXPECT_EQ(run.code, 2);
  }
  EXPECT_FALSE(fs::exists(roaming() / "VELLUMAR" / "settings.json"));
}

TEST_F(StartTest, AnEmailThatIsNoneEndsTheRunAfterOneRow) {
  auto run = start({"--email", "kim.school.kr"});
  EXPECT_EQ(run.out,
            "× account  아이디                      아이디를 이메일 꼴로 적어 주세요(예: teacher@school.go.kr)\n"
            "빠른 시작: 바꿈 0 · 그대로 0 · 못 함 1\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_FALSE(fs::exists(winget_log()));
  EXPECT_FALSE(fs::exists(roaming() / "VELLUMAR" / "settings.json"));  // onboarding not marked

  run = start({"--email", "kim school@kr", "--json"});
  EXPECT_EQ(run.out, "[\n  {\n    \"stage\": \"account\",\n    \"what\": \"아이디\",\n    \"status\": \"fail\",\n"
                     "    \"text\": \"아이디를 이메일 꼴로 적어 주세요(예: teacher@school.go.kr)\"\n  }\n]\n");
  EXPECT_EQ(run.code, 1);
}

TEST_F(StartTest, EveryStageInOrderWithItsProgress) {
  agent(testing::program_file_name("claude"));
  agent("antigravity-ide.cmd");  // the Antigravity app without its command line
  auto run = start({"--email", " kim@school.kr "});
  EXPECT_EQ(run.code, 0) << run.out;
  EXPECT_TRUE(run.out.starts_with(
      "○ account  아이디                      kim@school.kr\n"
      "… prereq   Codex (GPT 명령어판)         까는 중 (1/4) · 몇 분 걸릴 수 있습니다\n"
      "○ prereq   Codex (GPT 명령어판)         Codex (GPT 명령어판) 깔림(시험)\n"
      "… prereq   Antigravity (제미나이 명령어판)  까는 중 (2/4) · 몇 분 걸릴 수 있습니다\n"))
      << run.out;
  EXPECT_NE(run.out.find("○ prereq   크롬                       크롬 깔림(시험)\n○ tools    hwpx"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(run.out.ends_with(
      "… Claude Code: (시험) 로그인한 것으로 칩니다\n"
      "○ login    Claude Code              로그인됨 · kim@school.kr\n"
      "- login    Antigravity (제미나이)       Antigravity 앱을 처음 켤 때 그 창에서 로그인합니다"
      "(명령어판이 없어 VELLUMAR 가 열지 못함)\n"
      "- google   Google 캘린더               이 VELLUMAR 에는 Google 로그인 클라이언트가 들어 있지 않아 "
      "건너뜁니다(설정 → 일정에서 나중에)\n"
      "빠른 시작: 바꿈 22 · 그대로 6 · 못 함 0\n"))
      << run.out;
  EXPECT_EQ(read_file(vault() / "로그인 claude.txt"), "kim@school.kr");
  EXPECT_NE(read_file(home() / ".claude.json").find("\"hwpx\": {"), std::string::npos);
  auto doc = settings();
  EXPECT_EQ(doc["profile"]["account"], "kim@school.kr");
  EXPECT_EQ(doc["onboarded"], true);
}

TEST_F(StartTest, JsonRowsWithStagesLeftOut) {
  auto run = start({"--email", "kim@school.kr", "--no-programs", "--no-login", "--json"});
  EXPECT_EQ(run.code, 0) << run.out;
  auto rows = ordered_json::parse(run.out, nullptr, false);  // nothing but the JSON reply
  ASSERT_TRUE(rows.is_array()) << run.out;
  EXPECT_EQ(rows[0].dump(), R"({"stage":"account","what":"아이디","status":"ok","text":"kim@school.kr"})");
  for (const auto& row : rows) {
    for (const char* stage : {"prereq", "login", "google"}) EXPECT_NE(row["stage"], stage) << row.dump();
    EXPECT_NE(row["status"], "wait");
  }
  EXPECT_EQ(rows[1]["stage"], "tools");
  EXPECT_FALSE(fs::exists(winget_log()));
  EXPECT_EQ(settings()["onboarded"], true);
}

TEST_F(StartTest, NoPayloadFailsTheToolsStageOnly) {
  fs::create_directories(root() / "empty");
  auto run = run_program(VELLUMAR_CLI_PATH, {"start", "--real", "--email", "kim@school.kr", "--from",
                                             (root() / "empty").string(), "--no-programs", "--no-login"});
  EXPECT_EQ(run.out,
            "○ account  아이디                      kim@school.kr\n"
            "× tools    도구 꾸러미                   설치 파일 안의 도구 꾸러미를 찾지 못했습니다(개발판)\n"
            "빠른 시작: 바꿈 1 · 그대로 0 · 못 함 1\n");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(settings()["onboarded"], true);
}

TEST_F(StartTest, NothingMissingAndGoogleAlreadySignedIn) {
  install_every_prereq(root());
  ASSERT_TRUE(school::google_token_save({"rt", "at", 0, "kim@gmail.com", {}}));
  auto run = start({"--email", "kim@school.kr", "--json"});
  auto rows = ordered_json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  EXPECT_EQ(rows[1].dump(), R"({"stage":"prereq","what":"필요한 프로그램","status":"kept","text":"모두 설치됨"})");
  EXPECT_EQ(rows[2]["stage"], "tools");
  EXPECT_EQ(rows.back().dump(), R"({"stage":"google","what":"Google 캘린더","status":"kept","text":"로그인됨 · kim@gmail.com"})");
  EXPECT_FALSE(fs::exists(winget_log()));
}

TEST_F(StartTest, SignInsInJsonModeAndAFailedOne) {
  agent(testing::program_file_name("claude"));
  testing::place_fake_program(root() / "agents" / testing::program_file_name("codex"),
                              testing::play_step(kInstallData / "agents" / "codex.play"));
  const fs::path state = root() / "state";
  write_file(state / "login.txt", "exit");  // the Codex sign-in gives up at once
  set_env("FAKE_AGENT_STATE", state.string());
  fs::create_directories(root() / "empty");
  auto run = run_program(VELLUMAR_CLI_PATH, {"start", "--real", "--email", "kim@school.kr", "--from",
                                             (root() / "empty").string(), "--no-programs", "--json"});
  EXPECT_EQ(run.code, 1);
  // The sign-in's progress lines stay out of the JSON reply.
  auto rows = ordered_json::parse(run.out, nullptr, false);
  ASSERT_TRUE(rows.is_array()) << run.out;
  ASSERT_EQ(rows.size(), 5u) << run.out;
  EXPECT_EQ(rows[1]["status"], "fail");
  EXPECT_EQ(rows[2].dump(), R"({"stage":"login","what":"Claude Code","status":"ok","text":"로그인됨 · kim@school.kr"})");
  EXPECT_EQ(rows[3].dump(), R"j({"stage":"login","what":"Codex (GPT)","status":"fail",)j"
                            R"j("text":"Codex (GPT) 로그인이 끝나지 않았습니다. 다시 눌러 주세요."})j");
  EXPECT_EQ(rows[4]["status"], "skip");
  EXPECT_EQ(settings()["onboarded"], true);
}

TEST_F(StartTest, TheGoogleStageAnnouncesItselfBeforeItStarts) {
  // A stored client that does not read: Google looks available, and the start then fails.
  write_file(vault() / "google" / "client", "x");
  fs::create_directories(root() / "empty");
  auto run = run_program(VELLUMAR_CLI_PATH, {"start", "--real", "--email", "kim@school.kr", "--from",
                                             (root() / "empty").string(), "--no-programs"});
  EXPECT_EQ(run.out,
            "○ account  아이디                      kim@school.kr\n"
            "× tools    도구 꾸러미                   설치 파일 안의 도구 꾸러미를 찾지 못했습니다(개발판)\n"
            "- login    AI 로그인                   로그인할 AI 명령어판이 없습니다\n"
            "… google   Google 캘린더               브라우저에 Google 로그인 화면을 열었습니다\n"
            "× google   Google 캘린더               먼저 Google OAuth 클라이언트 JSON 을 넣어 주세요.\n"
            "빠른 시작: 바꿈 1 · 그대로 1 · 못 함 2\n");
  EXPECT_EQ(run.code, 1);
}

}  // namespace
}  // namespace vellumar::cli
