#include "core/chat/chat_handoff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/chat/chat_args.h"
#include "core/chat/chat_test_print.h"
#include "core/chat/fake_agent_support.h"
#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::chat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vellumar::testing::env_value;
using vellumar::testing::place_fake_program;
using vellumar::testing::play_step;
using vellumar::testing::program_file_name;
using vellumar::testing::read_file;
using vellumar::testing::write_file;

const fs::path kData = VELLUMAR_TESTDATA;

// An IDE install: bin/antigravity-ide (the launcher found by the search), the executable and
// its command-line script.
class HandoffTest : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    install = root() / "Antigravity";
    work = root() / "work";
    fs::create_directories(work);
    launcher = place_fake_program(install / "bin" / program_file_name("antigravity-ide"),
                                  "append launcher_ran.txt launcher\n");
    ide = place_fake_program(install / program_file_name("Antigravity IDE"), play_step(kData / "ide_exe.play"));
    write_file(install / "resources" / "app" / "out" / "cli.js", "// cli\n");
  }

  std::vector<ChatEvent> run(std::string message, std::chrono::seconds limit = 60s) {
    ChatTurn turn;
    turn.program = {launcher, "Antigravity (제미나이)", false, workspace::AgentKind::Antigravity};
    turn.work_dir = work;
    turn.message = std::move(message);
    turn.handoff_limit = limit;
    std::vector<ChatEvent> events;
    bool spawned = false;
    run_chat_turn(turn, [&](std::uint32_t) { spawned = true; },
                  [&](ChatEvent e) { events.push_back(std::move(e)); });
    EXPECT_FALSE(spawned);
    return events;
  }

  fs::path install, work, launcher, ide;
};

TEST_F(HandoffTest, HandsTheMessageToTheIdeRunAsNode) {
  set_env("VSCODE_DEV", "1");
  set_env("CLAUDECODE", "1");
  auto events = run("  -v  ");
  EXPECT_EQ(events, (std::vector<ChatEvent>{
                        ev::Text{"Antigravity 창으로 글을 넘겼습니다. 답은 Antigravity 창에서 보세요. "
                                 "Antigravity 는 답을 VELLUMAR 로 돌려주지 않아 여기에는 남지 않습니다."},
                        done_ok()}));
  EXPECT_EQ(split_nul(read_file(work / "handoff_args.bin")),
            (std::vector<std::string>{(install / "resources" / "app" / "out" / "cli.js").string(),
                                      "chat", " -v"}));
  const std::string env = read_file(work / "handoff_env.txt");
  EXPECT_EQ(env_value(env, "ELECTRON_RUN_AS_NODE"), "1");
  EXPECT_EQ(env_value(env, "VSCODE_DEV"), std::nullopt);
  EXPECT_EQ(env_value(env, "CLAUDECODE"), std::nullopt);
}

TEST_F(HandoffTest, ReportsWhyTheIdeDidNotTakeTheMessage) {
  set_env("FAKE_EXIT", "3");
  set_env("FAKE_STDERR_TEXT", "first\nno window: ghp_abcdefghijklmnopqrstuvwx\n");
  EXPECT_EQ(run("안녕"), std::vector<ChatEvent>{done_error(
                             "Antigravity 가 글을 받지 못했습니다: no window: 〔가림〕")});
  set_env("FAKE_STDERR_TEXT", std::nullopt);
  EXPECT_EQ(run("안녕"), std::vector<ChatEvent>{done_error("Antigravity 가 글을 받지 못했습니다: 끝 번호 3")});
}

TEST_F(HandoffTest, RefusesEmptyAndOverlongMessagesWithoutStarting) {
  EXPECT_EQ(run(" \n\t "), std::vector<ChatEvent>{done_error("보낼 글이 비어 있습니다")});
  std::string text(8001, 'a');
  EXPECT_EQ(run(text), std::vector<ChatEvent>{done_error(
                           "글이 8000자를 넘습니다. 나눠 보내거나 Antigravity 창에 직접 붙여 넣으세요.")});
  EXPECT_FALSE(fs::exists(work / "handoff_args.bin"));
  EXPECT_EQ(run(std::string(8000, 'a')).size(), 2u);
}

TEST_F(HandoffTest, EndsALauncherThatDoesNotReturn) {
  set_env("FAKE_SLEEP", "30000");
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("안녕", 1s), std::vector<ChatEvent>{done_error(
                                 "Antigravity 가 60초 안에 글을 받지 않았습니다. Antigravity 를 한 번 직접 켜 "
                                 "로그인돼 있는지 보세요.")});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

TEST_F(HandoffTest, WithoutTheIdeExecutableTheLauncherItselfRuns) {
  fs::remove(ide);
  platform::ProcessSpec spec = antigravity_node_command(launcher);
  EXPECT_EQ(spec.program, launcher);
  EXPECT_TRUE(spec.args.empty());
  EXPECT_FALSE(spec.env.has_value());
  EXPECT_EQ(run("안녕").back(), done_ok());
  EXPECT_EQ(read_file(work / "launcher_ran.txt"), "launcher\n");
}

}  // namespace
}  // namespace vellumar::chat
