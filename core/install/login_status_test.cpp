#include "core/install/login_status.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using testing::write_file;
using workspace::AgentKind;
using workspace::AgentProgram;

const fs::path kAgents = fs::path(VELLUMAR_TESTDATA) / "agents";

// The stand-in program under the agent's name in `dir`, playing the agent's script.
AgentProgram fake(const fs::path& dir, AgentKind kind, const std::string& name) {
  const fs::path program = testing::place_fake_program(dir / testing::program_file_name(name),
                                                       testing::play_step(kAgents / (name + ".play")));
  return AgentProgram{program, std::string(workspace::agent_label(kind)), true, kind};
}

class LoginStatusTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    state_ = root() / "state";
    fs::create_directories(state_);
    set_env("FAKE_AGENT_STATE", state_.string());
  }
  void status_output(const std::string& text) { write_file(state_ / "status.txt", text); }
  AgentProgram fake(AgentKind kind, const std::string& name) {
    return install::fake(root() / "agents", kind, name);
  }
  fs::path state_;
};

TEST(LoginStatusText, Table) {
  EXPECT_EQ(login_status_text(std::nullopt, "a@b.kr"), "로그인 상태를 알 수 없음");
  EXPECT_EQ(login_status_text(true, "a@b.kr"), "로그인됨 · a@b.kr");
  EXPECT_EQ(login_status_text(true, std::nullopt), "로그인됨");
  EXPECT_EQ(login_status_text(false, "a@b.kr"), "로그인 안 됨");
}

TEST(LoginStatusJson, KeysInOrderWithNulls) {
  LoginStatus status = login_status_absent(AgentKind::Codex);
  EXPECT_EQ(login_status_json(status).dump(),
            R"j({"ai":"codex","label":"Codex (GPT)","present":false,"signed_in":null,)j"
            R"j("account":null,"text":"이 PC 에 없음"})j");
  status.signed_in = true;
  status.account = "x@y.kr";
  EXPECT_EQ(login_status_json(status)["signed_in"], true);
  EXPECT_EQ(login_status_json(status)["account"], "x@y.kr");
}

TEST_F(LoginStatusTest, ClaudeReadsTheJsonInsideItsOutput) {
  struct Case {
    std::string output;
    std::optional<bool> signed_in;
    std::optional<std::string> account;
    std::string text;
  } cases[] = {
      {"Checking\n{\"loggedIn\": true, \"email\": \"kim@school.kr\"}\ndone\n", true, "kim@school.kr",
       "로그인됨 · kim@school.kr"},
      {"{\"loggedIn\": false, \"email\": \"kim@school.kr\"}", false, "kim@school.kr", "로그인 안 됨"},
      {"{\"loggedIn\": true, \"email\": \"\"}", true, std::nullopt, "로그인됨"},
      {"{\"loggedIn\": \"true\"}", std::nullopt, std::nullopt, "로그인 상태를 알 수 없음"},
      {"{\"loggedIn\": true", std::nullopt, std::nullopt, "로그인 상태를 알 수 없음"},
      {"} {\"loggedIn\": true", std::nullopt, std::nullopt, "로그인 상태를 알 수 없음"},
      {"", std::nullopt, std::nullopt, "로그인 상태를 알 수 없음"},
  };
  for (const auto& c : cases) {
    status_output(c.output);
    LoginStatus status = agent_login_status(fake(AgentKind::Claude, "claude"));
    EXPECT_EQ(status.signed_in, c.signed_in) << c.output;
    EXPECT_EQ(status.account, c.account) << c.output;
    EXPECT_EQ(status.text, c.text) << c.output;
    EXPECT_TRUE(status.present);
    EXPECT_EQ(status.label, "Claude Code");
    EXPECT_EQ(status.ai, AgentKind::Claude);
  }
}

TEST_F(LoginStatusTest, CodexReadsItsWordsInAnyCase) {
  struct Case {
    std::string output;
    std::optional<bool> signed_in;
  } cases[] = {
      {"NOT LOGGED IN\n", false},
      {"Logged in using ChatGPT (kim@school.kr)\n", true},
      {"Not Logged In", false},
      {"", std::nullopt},
      {"Ｌogged in", std::nullopt},
  };
  for (const auto& c : cases) {
    status_output(c.output);
    LoginStatus status = agent_login_status(fake(AgentKind::Codex, "codex"));
    EXPECT_EQ(status.signed_in, c.signed_in) << c.output;
    EXPECT_EQ(status.account, std::nullopt);
  }
}

TEST_F(LoginStatusTest, AStatusCommandPastItsLimitIsEndedAndUnknown) {
  status_output("{\"loggedIn\": true}");
  set_env("FAKE_STATUS_SLEEP", "60000");
  const auto start = std::chrono::steady_clock::now();
  LoginStatus status =
      agent_login_status(fake(AgentKind::Claude, "claude"), std::chrono::milliseconds(500));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(status.signed_in, std::nullopt);
  EXPECT_EQ(status.text, "로그인 상태를 알 수 없음");
}

TEST_F(LoginStatusTest, TestVaultFileStandsInForAnEmptyProgram) {
  const fs::path program = root() / "bin" / "codex";
  write_file(program, "");
  const AgentProgram codex{program, "Codex (GPT)", true, AgentKind::Codex};
  const fs::path file = vault() / "로그인 codex.txt";
  ASSERT_EQ(login_test_file(codex), file);

  EXPECT_EQ(agent_login_status(codex).text, "로그인 안 됨");
  write_file(file, "  kim@school.kr \n");
  LoginStatus status = agent_login_status(codex);
  EXPECT_EQ(status.signed_in, true);
  EXPECT_EQ(status.account, "kim@school.kr");
  write_file(file, "");
  EXPECT_EQ(agent_login_status(codex).text, "로그인됨");

  for (std::optional<std::string> folder : {std::optional<std::string>(), {""}, {"vault"}}) {
    set_env("VELLUMAR_TEST_VAULT", folder);
    EXPECT_EQ(login_test_file(codex), std::nullopt) << folder.value_or("(unset)");
  }
}

TEST_F(LoginStatusTest, AntigravityInTestModeFollowsItsVariable) {
  const AgentProgram agy = fake(AgentKind::Antigravity, "agy");
  EXPECT_EQ(login_test_file(agy), std::nullopt);  // a real (non-empty) program
  EXPECT_EQ(agent_login_status(agy).signed_in, std::nullopt);
  set_env("VELLUMAR_TEST_AGY_SIGNED", "1");
  EXPECT_EQ(agent_login_status(agy).signed_in, true);
  set_env("VELLUMAR_TEST_AGY_SIGNED", "yes");
  EXPECT_EQ(agent_login_status(agy).signed_in, false);
}

TEST_F(LoginStatusTest, AntigravityOutsideTestModeAsksTheCredentialList) {
  set_env("VELLUMAR_TEST_VAULT", std::nullopt);
  const fs::path bin = root() / "cmdkey-bin";
  testing::place_fake_program(bin / testing::program_file_name("cmdkey"),
                              "when /list\ncat $FAKE_AGENT_STATE/creds.txt\nexit 0\nwhen\nexit 2\n");
  set_env("PATH", bin.string());
  const AgentProgram agy = fake(AgentKind::Antigravity, "agy");
  write_file(state_ / "creds.txt", "Target: LegacyGeneric:target=gemini:antigravity\n");
  EXPECT_EQ(agent_login_status(agy).signed_in, true);
  write_file(state_ / "creds.txt", "Target: other\n\xff\xfe\n");
  EXPECT_EQ(agent_login_status(agy).signed_in, false);
  set_env("PATH", (root() / "nowhere").string());
  EXPECT_EQ(agent_login_status(agy).signed_in, std::nullopt);
}

TEST(RunLimited, ReadsBothStreamsWhileTheChildRuns) {
  // More than a pipe holds: a reader that waited for the end would block the child.
  testing::TempDir dir;
  platform::ProcessSpec spec;
  spec.program = testing::place_fake_program(dir.path() / testing::program_file_name("chatty"),
                                             "flood 300000\nput \\n\neput e\\xffr\nexit 3\n");
  auto run = run_limited(spec, std::chrono::seconds(20));
  ASSERT_TRUE(run);
  EXPECT_FALSE(run->success);
  EXPECT_EQ(run->output.size(), 300000u + 1 + 1 + 5);
  EXPECT_TRUE(run->output.ends_with("\ne\xEF\xBF\xBDr"));
}

TEST(RunLimited, TheLimitEndsTheWholeTree) {
  testing::TempDir dir;
  const fs::path marker = dir.path() / "late";
  testing::write_file(dir.path() / "late.play", "sleep 2000\nappend " + marker.string() + " late\n");
  platform::ProcessSpec spec;
  spec.program =
      testing::place_fake_program(dir.path() / testing::program_file_name("parent"),
                                  "spawn " + (dir.path() / "late.pid").string() + " late.play\nsleep 60000\n");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_limited(spec, std::chrono::milliseconds(300)), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_FALSE(fs::exists(marker));

  spec.program = dir.path() / "missing";
  EXPECT_EQ(run_limited(spec), std::nullopt);
}

TEST(SharedOutputText, StopsNearTheCapAndKeepsReadingBadLines) {
  SharedOutputText shared;
  auto sink = read_output_lines(shared);
  sink("\xff\xfe bad");
  sink("good");
  EXPECT_EQ(shared.copy(), "\xEF\xBF\xBD\xEF\xBF\xBD bad\ngood\n");

  SharedOutputText capped;
  auto feed = read_output_lines(capped);
  const std::string line(99, 'x');
  for (int i = 0; i < 300; ++i) feed(line);  // 30000 bytes with the line ends
  EXPECT_EQ(capped.copy().size(), 20000u);
  SharedOutputText crossing;
  auto cross = read_output_lines(crossing);
  cross(std::string(19990, 'y'));
  cross(std::string(50, 'z'));  // crosses the cap and is still kept whole
  cross("after");
  EXPECT_EQ(crossing.copy().size(), 19991u + 51u);
}

}  // namespace
}  // namespace vellumar::install
