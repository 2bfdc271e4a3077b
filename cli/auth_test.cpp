// The sign-in commands through the console program, with fake agent programs.
#include <filesystem>

#include <gtest/gtest.h>

#include "testsupport/fake_program.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;

const fs::path kFakeAgents = fs::path(VELLUMAR_TESTDATA) / ".." / ".." / "core" / "install" / "testdata" / "agents";

class AuthTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    agents_ = root() / "agents";
    state_ = root() / "state";
    fs::create_directories(agents_);
    fs::create_directories(state_);
    set_env("VELLUMAR_TEST_CHAT_DIR", agents_.string());
    set_env("FAKE_AGENT_STATE", state_.string());
  }
  void add_agent(const std::string& name) {
    testing::place_fake_program(agents_ / testing::program_file_name(name),
                                testing::play_step(kFakeAgents / (name + ".play")));
  }
  testing::ProgramRun cli(std::vector<std::string> args, std::string input = "") {
    testing::RunOptions options;
    options.stdin_bytes = std::move(input);
    return run_program(VELLUMAR_CLI_PATH, args, options);
  }
  fs::path agents_, state_;
};

TEST_F(AuthTest, StatusWithNoAgentInstalled) {
  auto run = cli({"auth"});
  EXPECT_EQ(run.out,
            "Claude Code  이 PC 에 없음\nCodex (GPT)  이 PC 에 없음\nAntigravity (제미나이) 이 PC 에 없음\n");
  EXPECT_EQ(run.code, 0);
}

TEST_F(AuthTest, StatusOfEachAgentAndItsCode) {
  add_agent("claude");
  add_agent("codex");
  add_agent("agy");
  write_file(state_ / "status.txt", "{\"loggedIn\": true, \"email\": \"kim@school.kr\"}\nNot logged in\n");
  auto run = cli({"auth", "status"});
  // The same file answers both fakes: Claude reads the JSON, Codex the words.
  EXPECT_EQ(run.out,
            "Claude Code  로그인됨 · kim@school.kr\nCodex (GPT)  로그인 안 됨\n"
            "Antigravity (제미나이) 로그인 상태를 알 수 없음\n");
  EXPECT_EQ(run.code, 1);

  run = cli({"auth", "--json"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out.substr(0, 120),
            std::string("[\n  {\n    \"ai\": \"claude\",\n    \"label\": \"Claude Code\",\n    \"present\": true,\n"
                        "    \"signed_in\": true,\n    \"account\": \"kim@school.kr\",\n")
                .substr(0, 120));
  EXPECT_NE(run.out.find("\"signed_in\": null,\n    \"account\": null"), std::string::npos);
}

// A status command that floods its output before answering: the console stays within a small
// memory bound (it is run under one) and reads the cut answer as unknown.
TEST_F(AuthTest, StatusOfAFloodingAgentIsUnknownWithinBoundedMemory) {
  add_agent("claude");
  add_agent("codex");
  write_file(state_ / "status.txt", "{\"loggedIn\": true}\nLogged in\n");
  const std::string bound = std::to_string(256 << 20);
  struct Case {
    const char* flood;
    const char* out;
    int code;
  };
  const Case cases[] = {
      {"0", "Claude Code  로그인됨\nCodex (GPT)  로그인됨\n", 0},
      {"1073741824",
       "Claude Code  로그인 상태를 알 수 없음\nCodex (GPT)  로그인 상태를 알 수 없음\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flood);
    testing::RunOptions options;
    options.env = {{"FAKE_STATUS_FLOOD", c.flood}};
    auto run = run_program("prlimit", {"--as=" + bound, VELLUMAR_CLI_PATH, "auth"}, options);
    EXPECT_EQ(run.out, std::string(c.out) + "Antigravity (제미나이) 이 PC 에 없음\n") << run.err;
    EXPECT_EQ(run.code, c.code);
  }
}

TEST_F(AuthTest, WrongWords) {
  auto run = cli({"auth", "logout"});
  EXPECT_EQ(run.out, "모르는 auth 명령: logout (status · login)\n");
  EXPECT_EQ(run.code, 2);
  add_agent("codex");
  run = cli({"auth", "login", "agy"});
  EXPECT_EQ(run.out, "로그인할 명령어판이 없습니다: agy\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(AuthTest, LoginInTheTestVaultMode) {
  // An empty program: the vault's sign-in file stands in.
  write_file(agents_ / testing::program_file_name("claude"), "");
  auto run = cli({"auth", "login", "claude", "--email", "kim@school.kr"});
  EXPECT_EQ(run.out, "… Claude Code: (시험) 로그인한 것으로 칩니다\nClaude Code  로그인됨 · kim@school.kr\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(read_file(vault() / "로그인 claude.txt"), "kim@school.kr");

  run = cli({"auth", "login", "--email", "not an email"});
  EXPECT_EQ(run.out, "Claude Code  아이디는 이메일 꼴로 적어 주세요(예: teacher@school.go.kr)\n");
  EXPECT_EQ(run.code, 2);
}

TEST_F(AuthTest, PastedLinesWhileASignInWaits) {
  add_agent("codex");
  add_agent("agy");
  write_file(state_ / "login.txt", "exit");
  auto run = cli({"auth", "login", "codex"}, "abc\n\nab cd\nabcd-1234\n");
  EXPECT_EQ(run.code, 2);
  EXPECT_TRUE(run.out.ends_with("Codex (GPT)  Codex (GPT) 로그인이 끝나지 않았습니다. 다시 눌러 주세요.\n"))
      << run.out;
  EXPECT_NE(run.out.find("… Codex: 브라우저에 ChatGPT 로그인 화면을 열었습니다\n"), std::string::npos);
  auto count = [&](std::string_view line) {
    size_t n = 0;
    for (size_t at = run.out.find(line); at != std::string::npos; at = run.out.find(line, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("… 코드가 아닌 글입니다. 브라우저에 나온 코드만 붙여 넣어 주세요\n"), 2u);
  EXPECT_EQ(count("… 지금 로그인 중인 명령어판이 없습니다. 로그인을 먼저 시작하세요\n"), 1u);
  EXPECT_EQ(read_file(state_ / "login-args.txt"), "login\n");
}

}  // namespace
}  // namespace vellumar::cli
