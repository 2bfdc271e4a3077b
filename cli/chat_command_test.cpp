// The `chat` command, run through the built console program with fake agent programs.
#include <signal.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/fake_program.h"
#include "testsupport/process_state.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;
using ::testing::HasSubstr;

// Answers its sign-in status, or notes its command line and answers one turn.
constexpr const char* kFakeClaude =
    "#!/bin/sh\n"
    "if [ \"$1\" = auth ]; then echo 'Logged in {\"subscriptionType\":\"Free\"}'; exit 0; fi\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\n"
    "cat > stdin.txt\n"
    "echo '{\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"cli-session-1\"}'\n"
    "echo '{\"type\":\"stream_event\",\"event\":{\"type\":\"content_block_delta\",\"delta\":{\"type\":\"text_delta\",\"text\":\"네\"}}}'\n"
    "echo '{\"type\":\"result\",\"is_error\":false,\"usage\":{\"input_tokens\":3,\"output_tokens\":4}}'\n";

class ChatCommandTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    agents = root() / "agents";
    work = root() / "work";
    fs::create_directories(agents);
    fs::create_directories(work);
    set_env("VELLUMAR_TEST_CHAT_DIR", agents.string());
  }
  void place(const std::string& name, const std::string& body) {
    write_file(agents / name, body);
    fs::permissions(agents / name, fs::perms::owner_all);
  }
  testing::ProgramRun cli(std::vector<std::string> args) { return run_program(VELLUMAR_CLI_PATH, args); }
  fs::path agents, work;
};

TEST_F(ChatCommandTest, WithoutAKnownWordShowsTheUsage) {
  for (std::vector<std::string> args : {std::vector<std::string>{"chat"}, {"chat", "talk"}}) {
    auto run = cli(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.out,
              "chat find | chat models --ai <…> | chat send --ai <claude|codex|antigravity> --message <글> "
              "[--model <auto|이름>] [--session <번호>] [--cwd <폴더>]\n");
  }
}

TEST_F(ChatCommandTest, FindListsTheAgentsAndTheWorkFolder) {
  auto none = cli({"chat", "find"});
  EXPECT_EQ(none.out, "대화할 수 있는 AI 명령어판이 없습니다\n작업 자리: (업무 폴더를 아직 정하지 않음)\n");
  EXPECT_EQ(none.code, 0);
  place("claude", kFakeClaude);
  auto json = cli({"chat", "find", "--json"});
  EXPECT_EQ(json.out, R"({"ais":[{"ai":"claude","label":"Claude Code","path":")" + (agents / "claude").string() +
                          R"(","answers":true}],"cwd":null})" + "\n");
  EXPECT_EQ(cli({"chat", "find"}).out,
            "Claude Code · " + (agents / "claude").string() + "\n작업 자리: (업무 폴더를 아직 정하지 않음)\n");
}

TEST_F(ChatCommandTest, ModelsOfOneAgent) {
  auto unknown = cli({"chat", "models", "--ai", "gemini"});
  EXPECT_EQ(unknown.out, "--ai claude|codex|antigravity\n");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(cli({"chat", "models", "--ai", "codex"}).out, "Codex (GPT) 를 이 PC 에서 찾지 못했습니다\n");
  place("claude", kFakeClaude);
  auto run = cli({"chat", "models", "--ai", "claude"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out,
            "auto                         자동 — 문서는 Sonnet, 창 조작은 Sonnet (못 씀: 유료 요금제)\n"
            "opus                         Opus (못 씀: 유료 요금제)\n"
            "sonnet                       Sonnet (못 씀: 유료 요금제)\n"
            "haiku                        Haiku (못 씀: 유료 요금제)\n");
}

TEST_F(ChatCommandTest, SendPrintsEachEventAsAJsonLine) {
  place("claude", kFakeClaude);
  auto run = cli({"chat", "send", "--ai", "claude", "--message", "안녕", "--cwd", work.string(),
                  "--session", "prev-session-1"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.out,
            "{\"t\":\"session\",\"id\":\"cli-session-1\"}\n"
            "{\"t\":\"text\",\"d\":\"네\"}\n"
            "{\"t\":\"usage\",\"input\":3,\"output\":4}\n"
            "{\"t\":\"done\",\"ok\":true,\"error\":null}\n\n");
  EXPECT_EQ(read_file(work / "args.txt"),
            "--permission-mode\nauto\n--model\nopus\n-p\n--output-format\nstream-json\n--verbose\n"
            "--include-partial-messages\n--resume\nprev-session-1\n");
  EXPECT_THAT(read_file(work / "stdin.txt"), ::testing::EndsWith("\n\n[선생님 글]\n안녕"));
}

TEST_F(ChatCommandTest, SendModelChoices) {
  place("claude", kFakeClaude);
  struct Case {
    std::vector<std::string> model;
    bool has_model;
  } cases[] = {
      {{"--model", "default"}, false},
      {{"--model", ""}, false},
      {{"--model", "my model"}, false},
      {{"--model", " sonnet "}, true},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"chat", "send", "--ai", "claude", "--message", "x", "--cwd", work.string()};
    args.insert(args.end(), c.model.begin(), c.model.end());
    EXPECT_EQ(cli(args).code, 0);
    EXPECT_EQ(read_file(work / "args.txt").find("--model") != std::string::npos, c.has_model) << c.model[1];
  }
  EXPECT_THAT(read_file(work / "args.txt"), HasSubstr("--model\nsonnet\n"));
}

TEST_F(ChatCommandTest, SendRefusesWhatItCannotRun) {
  place("claude", kFakeClaude);
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--ai", "gemini", "--message", "x"}, "--ai claude|codex|antigravity\n"},
      {{"--ai", "claude"}, "--message <글>\n"},
      {{"--ai", "codex", "--message", "x"}, "Codex (GPT) 를 이 PC 에서 찾지 못했습니다\n"},
      {{"--ai", "claude", "--message", "x"}, "작업 자리가 없습니다: --cwd <폴더> 를 주거나 업무 폴더를 먼저 정하세요\n"},
      {{"--ai", "claude", "--message", "x", "--cwd", (root() / "nowhere").string()},
       "작업 자리가 없습니다: --cwd <폴더> 를 주거나 업무 폴더를 먼저 정하세요\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"chat", "send"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = cli(args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.code, 2);
  }
  EXPECT_FALSE(fs::exists(work / "args.txt"));
  EXPECT_FALSE(fs::exists(fs::current_path() / "args.txt"));
}

TEST_F(ChatCommandTest, AFailedTurnEndsWithCode2) {
  place("claude", "#!/bin/sh\nsleep 30\n");
  set_env("VELLUMAR_TEST_CHAT_WAIT", "+0");
  auto run = cli({"chat", "send", "--ai", "claude", "--message", "x", "--cwd", work.string()});
  EXPECT_EQ(run.code, 2);
  EXPECT_THAT(run.out, HasSubstr("{\"t\":\"done\",\"ok\":false,\"error\":\"Claude Code 가 0초 동안 답하지 않아"));
}

// Ctrl-C, a closed terminal or a plain kill reaches only the console: the agent runs in a
// process group of its own. The console must end the agent with everything it started before
// it goes, also helpers that left the agent's group; killed outright, it cannot, and the tree
// must end all the same.
TEST_F(ChatCommandTest, AnInterruptedOrKilledSendEndsTheAgentsTree) {
  vellumar::testing::place_fake_program(agents / "claude",
                                        "out {\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"int-session-1\"}\n"
                                        "pid agent.pid\n"
                                        "spawn group.pid helper.play\n"
                                        "detach session.pid helper.play\n"
                                        "daemon daemon.pid helper.play\n"
                                        "sleep 60000\n");
  write_file(agents / "helper.play", "sleep 60000\n");
  const std::vector<fs::path> pid_files = {work / "agent.pid", work / "group.pid", work / "session.pid",
                                           work / "daemon.pid"};
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(sig);
    for (const auto& f : pid_files) fs::remove(f);
    platform::ProcessSpec spec;
    spec.program = VELLUMAR_CLI_PATH;
    spec.args = {"chat", "send", "--ai", "claude", "--message", "x", "--cwd", work.string()};
    auto console = platform::Child::spawn(std::move(spec));
    ASSERT_TRUE(console.has_value()) << console.error();
    const std::vector<int> pids = testing::wait_for_pids(pid_files);
    for (size_t i = 0; i < pids.size(); ++i) ASSERT_GT(pids[i], 0) << pid_files[i];

    ::kill(console->pid(), sig);
    auto status = console->wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->signal, sig);
    EXPECT_TRUE(testing::all_gone(pids));
  }
}

}  // namespace
}  // namespace vellumar::cli
