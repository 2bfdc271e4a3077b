#include "core/install/login_start.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;
using workspace::AgentKind;
using workspace::AgentProgram;

const fs::path kAgents = fs::path(VELLUMAR_TESTDATA) / "agents";
// One "second" of the sign-in's timings in these tests.
constexpr LoginPace kFast{std::chrono::milliseconds(20)};

// The stand-in program under the agent's name in `dir`, playing the agent's script.
AgentProgram fake(const fs::path& dir, AgentKind kind, const std::string& name) {
  const fs::path program = testing::place_fake_program(dir / testing::program_file_name(name),
                                                       testing::play_step(kAgents / (name + ".play")));
  return AgentProgram{program, std::string(workspace::agent_label(kind)), true, kind};
}

class Lines {
 public:
  LoginProgress sink() {
    return [this](std::string line) {
      std::lock_guard lock(mu_);
      lines_.push_back(std::move(line));
    };
  }
  std::vector<std::string> all() const {
    std::lock_guard lock(mu_);
    return lines_;
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> lines_;
};

class LoginStartTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    state_ = root() / "state";
    fs::create_directories(state_);
    set_env("FAKE_AGENT_STATE", state_.string());
  }
  void login_mode(const std::string& mode) { write_file(state_ / "login.txt", mode); }
  AgentProgram fake(AgentKind kind, const std::string& name) {
    return install::fake(root() / "agents", kind, name);
  }
  fs::path state_;
  Lines lines_;
};

TEST(LoginIdCheck, EmailForm) {
  for (std::string_view ok : {"kim@school.kr", "  kim.t+1@sen.go.kr ", "a@b.c", "a@b@c.kr"})
    EXPECT_TRUE(login_id_check(ok)) << ok;
  const std::string long_id = std::string(245, 'a') + "@school.kr";  // 255 bytes
  for (std::string_view bad : {"kim school@x.kr", "김@school.kr", "-kim@school.kr", "kim@school.kr.",
                               "@school.kr", "kim@.school.kr", "kim@schoolkr", "kim", ""})
    EXPECT_FALSE(login_id_check(bad)) << bad;
  EXPECT_FALSE(login_id_check(long_id));
  EXPECT_TRUE(login_id_check(long_id.substr(1)));
  EXPECT_TRUE(id_chars_ok("a.b_c+d-e@f"));
  EXPECT_FALSE(id_chars_ok("a!b"));
}

TEST(LoginCodeCheck, CodeRule) {
  EXPECT_TRUE(login_code_check("ab#-_.~/9"));
  EXPECT_TRUE(login_code_check("abcd"));
  EXPECT_TRUE(login_code_check(std::string(400, 'x')));
  EXPECT_FALSE(login_code_check("abc"));
  EXPECT_FALSE(login_code_check(std::string(401, 'x')));
  EXPECT_FALSE(login_code_check("ab cd"));
  EXPECT_FALSE(login_code_check("코드코드"));
}

TEST_F(LoginStartTest, AnIdThatIsNoEmailIsRefusedBeforeAnythingStarts) {
  for (const AgentProgram& program :
       {fake(AgentKind::Claude, "claude"), fake(AgentKind::Codex, "codex")}) {
    auto result = agent_login_start(program, "kim school", 300, lines_.sink(), kFast);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "아이디는 이메일 꼴로 적어 주세요(예: teacher@school.go.kr)");
  }
  EXPECT_FALSE(fs::exists(state_ / "login-args.txt"));
  EXPECT_TRUE(lines_.all().empty());
}

TEST_F(LoginStartTest, AnAgentAlreadySignedInStartsNothing) {
  write_file(state_ / "status.txt", "{\"loggedIn\": true, \"email\": \"kim@school.kr\"}");
  auto result = agent_login_start(fake(AgentKind::Claude, "claude"), "", 300, lines_.sink(), kFast);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "로그인됨 · kim@school.kr");
  EXPECT_FALSE(fs::exists(state_ / "login-args.txt"));
  EXPECT_TRUE(lines_.all().empty());
}

TEST_F(LoginStartTest, TheTestFileStandsInForTheSignIn) {
  const fs::path program = root() / "bin" / "claude";
  write_file(program, "");
  const AgentProgram claude{program, "Claude Code", true, AgentKind::Claude};
  auto result = agent_login_start(claude, " kim@school.kr ", 300, lines_.sink(), kFast);
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->text, "로그인됨 · kim@school.kr");
  EXPECT_EQ(read_file(vault() / "로그인 claude.txt"), "kim@school.kr");
  EXPECT_EQ(lines_.all(), std::vector<std::string>{"Claude Code: (시험) 로그인한 것으로 칩니다"});
}

TEST_F(LoginStartTest, TheCodeReachesTheWaitingChildAndTheEntryGoesAfterwards) {
  login_mode("code");
  std::optional<Result<LoginStatus>> result;
  std::thread signer([&] {
    result = agent_login_start(fake(AgentKind::Claude, "claude"), "kim@school.kr", 300,
                               lines_.sink(), kFast);
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (!pending_sign_ins().contains("claude") && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(pending_sign_ins().contains("claude"));
  EXPECT_TRUE(hand_over_login_code("AbC-123#x/y"));
  signer.join();
  ASSERT_TRUE(*result) << result->error();
  EXPECT_EQ((*result)->text, "로그인됨 · kim@school.kr");
  EXPECT_EQ(read_file(state_ / "code.txt"), "AbC-123#x/y");
  EXPECT_EQ(read_file(state_ / "login-args.txt"), "auth login --email kim@school.kr\n");
  EXPECT_FALSE(pending_sign_ins().contains("claude"));
  auto late = hand_over_login_code("abcd");
  ASSERT_FALSE(late);
  EXPECT_EQ(late.error(), kNoSignInRunning);
  ASSERT_FALSE(lines_.all().empty());
  EXPECT_TRUE(lines_.all()[0].starts_with("Claude Code: 브라우저에 로그인 화면을 열었습니다."));
}

TEST_F(LoginStartTest, AChildThatEndsWithoutSignInGivesItsMessage) {
  login_mode("exit");
  auto result = agent_login_start(fake(AgentKind::Claude, "claude"), "", 300, lines_.sink(), kFast);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Claude Code 로그인이 끝나지 않았습니다. 다시 눌러 주세요.");
  EXPECT_EQ(read_file(state_ / "login-args.txt"), "auth login\n");  // no --email for an empty id
  EXPECT_FALSE(pending_sign_ins().contains("claude"));
}

TEST_F(LoginStartTest, ASignInInTheBrowserEndsTheWait) {
  login_mode("browser");
  auto result = agent_login_start(fake(AgentKind::Claude, "claude"), "", 300, lines_.sink(),
                                  LoginPace{100ms});
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->signed_in, true);
  EXPECT_EQ(result->text, "로그인됨");
}

TEST_F(LoginStartTest, TheLimitEndsTheChildAfterOneReminder) {
  login_mode("hang");
  const auto start = std::chrono::steady_clock::now();
  auto result = agent_login_start(fake(AgentKind::Codex, "codex"), "", 300, lines_.sink(), kFast);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Codex (GPT) 로그인을 5분 동안 기다렸지만 끝나지 않았습니다. 다시 눌러 주세요.");
  EXPECT_GE(std::chrono::steady_clock::now() - start, kFast.second * 300);
  EXPECT_EQ(lines_.all(),
            (std::vector<std::string>{
                "Codex: 브라우저에 ChatGPT 로그인 화면을 열었습니다",
                "Codex (GPT): 브라우저에서 로그인을 마쳐 주세요(비밀번호는 VELLUMAR 가 받지 않습니다)"}));
  EXPECT_FALSE(pending_sign_ins().contains("codex"));
}

TEST_F(LoginStartTest, AntigravityWatchesForTheAddressSplitOverLines) {
  login_mode("exit");
  set_env("VELLUMAR_TEST_AGY_SIGNED", "0");
  auto result = agent_login_start(fake(AgentKind::Antigravity, "agy"), "", 300, lines_.sink(),
                                  LoginPace{100ms});
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Antigravity (제미나이) 로그인이 끝나지 않았습니다. 다시 눌러 주세요.");
  ASSERT_EQ(lines_.all().size(), 1u);
  EXPECT_TRUE(lines_.all()[0].starts_with("Antigravity: 브라우저에 Google 로그인 화면이 열렸습니다."));
  // The child ran in a fresh private folder, which is gone afterwards.
  const fs::path cwd = std::string(read_file(state_ / "cwd.txt"));
  const fs::path folder = cwd.string().substr(0, cwd.string().find('\n'));
  EXPECT_TRUE(folder.filename().string().starts_with("VELLUMAR-login-"));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(pending_sign_ins().contains("antigravity"));
}

TEST_F(LoginStartTest, AnAddressCutShortIsNotAnnounced) {
  login_mode("short");
  set_env("VELLUMAR_TEST_AGY_SIGNED", "0");
  auto result = agent_login_start(fake(AgentKind::Antigravity, "agy"), "", 300, lines_.sink(),
                                  LoginPace{100ms});
  ASSERT_FALSE(result);
  EXPECT_TRUE(lines_.all().empty());
}

TEST_F(LoginStartTest, TheIdeLauncherCannotSignIn) {
  const AgentProgram ide{fake(AgentKind::Claude, "claude").path, "Antigravity (제미나이)", false,
                         AgentKind::Antigravity};
  set_env("VELLUMAR_TEST_AGY_SIGNED", "0");
  auto result = agent_login_start(ide, "", 300, lines_.sink(), kFast);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "Antigravity 명령어판(agy)이 없습니다. Antigravity 를 한 번 켜서 로그인해 주세요.");
}

TEST(PendingSignIns, ANewerSignInKeepsItsEntryWhenTheOlderWaitEnds) {
  PendingSignIns table;
  testing::TempDir dir;
  const fs::path reader = testing::place_fake_program(dir.path() / testing::program_file_name("reader"),
                                                      "stdin " + (dir.path() / "in.txt").string() + "\nout closed\n");
  auto start = [&] {
    platform::ProcessSpec spec;
    spec.program = reader;
    spec.stdin_mode = platform::Stdio::Pipe;
    spec.keep_stdin_open = true;
    return std::make_shared<platform::Child>(std::move(*platform::Child::spawn(std::move(spec))));
  };
  auto older = start();
  auto newer = start();
  const auto old_token = table.insert("claude", older);
  const auto new_token = table.insert("claude", newer);
  // The older child's stdin was closed when it was replaced.
  ASSERT_TRUE(older->wait(5s));
  EXPECT_EQ(older->take_stdout(), "closed\n");
  table.remove("claude", old_token);
  EXPECT_TRUE(table.contains("claude"));
  EXPECT_TRUE(table.hand_over("abcd"));
  table.remove("claude", new_token);
  EXPECT_TRUE(table.empty());
  ASSERT_TRUE(newer->wait(5s));
  // A sign-in whose child no longer reads its input.
  platform::ProcessSpec gone;
  gone.program = testing::place_fake_program(dir.path() / testing::program_file_name("ended"), "");
  gone.stdin_mode = platform::Stdio::Pipe;
  gone.keep_stdin_open = true;
  auto ended = std::make_shared<platform::Child>(std::move(*platform::Child::spawn(std::move(gone))));
  ASSERT_TRUE(ended->wait(5s));
  const auto ended_token = table.insert("antigravity", ended);
  auto refused = table.hand_over(std::string(70000, 'x'));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("코드를 넘기지 못했습니다: ")) << refused.error();
  table.remove("antigravity", ended_token);

  auto none = table.hand_over("abcd");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), kNoSignInRunning);
}

}  // namespace
}  // namespace vellumar::install
