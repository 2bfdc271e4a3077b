#include "core/chat/chat_turn.h"

#include <atomic>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/chat/chat_args.h"
#include "core/chat/chat_prompt.h"
#include "core/chat/chat_test_print.h"
#include "core/chat/fake_agent_support.h"
#include "core/chat/turn_output.h"
#include "core/workspace/utf8.h"
#include "testsupport/fake_program.h"
#include "testsupport/process_state.h"
#include "testsupport/temp_home.h"

namespace vellumar::chat {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using vellumar::testing::process_gone;
using vellumar::testing::read_file;
using workspace::AgentKind;
using workspace::AgentProgram;

const fs::path kData = VELLUMAR_TESTDATA;

struct TurnRun {
  std::vector<ChatEvent> events;
  int spawn_calls = 0;
  std::uint32_t pid = 0;
  bool events_before_spawn = false;
  bool sink_on_other_thread = false;
  std::chrono::milliseconds took{0};
};

class ChatTurnTest : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    work = root() / "work";
    fs::create_directories(work);
    fs::create_directories(root() / "bin");
  }

  // The stand-in program under the agent's own program name, playing a script of the test data.
  AgentProgram program(AgentKind kind, const std::string& script, const std::string& name) {
    fs::path to = vellumar::testing::place_fake_program(
        root() / "bin" / vellumar::testing::program_file_name(name), vellumar::testing::play_step(kData / script));
    std::string label = std::string(workspace::agent_label(kind));
    return {to, label, true, kind};
  }

  ChatTurn turn_for(AgentProgram p, std::string message = "안녕하세요") {
    ChatTurn t;
    t.program = std::move(p);
    t.work_dir = work;
    t.message = std::move(message);
    t.no_answer_limit = 30;
    return t;
  }

  TurnRun run(const ChatTurn& turn, std::function<void(std::uint32_t)> also = {}) {
    TurnRun r;
    auto self = std::this_thread::get_id();
    auto start = std::chrono::steady_clock::now();
    run_chat_turn(
        turn,
        [&](std::uint32_t pid) {
          ++r.spawn_calls;
          r.pid = pid;
          if (!r.events.empty()) r.events_before_spawn = true;
          if (also) also(pid);
        },
        [&](ChatEvent e) {
          if (std::this_thread::get_id() != self) r.sink_on_other_thread = true;
          r.events.push_back(std::move(e));
        });
    r.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return r;
  }

  std::vector<std::string> args_seen() { return split_nul(read_file(work / "args.bin")); }

  fs::path work;
};

// Exactly one `done`, and it is the last event.
void expect_one_done_last(const TurnRun& r) {
  ASSERT_FALSE(r.events.empty());
  int dones = 0;
  for (const auto& e : r.events) dones += std::holds_alternative<ev::Done>(e);
  EXPECT_EQ(dones, 1);
  EXPECT_TRUE(std::holds_alternative<ev::Done>(r.events.back()));
  EXPECT_FALSE(r.sink_on_other_thread);
}

const ev::Done& last_done(const TurnRun& r) { return std::get<ev::Done>(r.events.back()); }

TEST_F(ChatTurnTest, ClaudeTurnGetsItsCommandLineCleanEnvironmentAndPromptOnStdin) {
  set_env("CLAUDECODE", "1");
  set_env("CLAUDE_CODE_ENTRYPOINT", "cli");
  set_env("claude_agent_sdk_version", "2");
  set_env("VELLUMAR_KEEP_ME", "yes");
  set_env("FAKE_STREAM", (kData / "claude_turn.jsonl").string());
  set_env("FAKE_STDERR", (kData / "stderr_policy.txt").string());
  auto turn = turn_for(program(AgentKind::Claude, "fake_agent.play", "claude"), "  가정통신문 만들어 줘\n");
  turn.session = "0b7c2f3e-5d1a-4e8b";
  turn.model = "opus";
  TurnRun r = run(turn);

  EXPECT_EQ(args_seen(), (std::vector<std::string>{
                             "--permission-mode", "auto", "--model", "opus", "-p", "--output-format",
                             "stream-json", "--verbose", "--include-partial-messages", "--resume",
                             "0b7c2f3e-5d1a-4e8b"}));
  EXPECT_EQ(read_file(work / "stdin.txt"), chat_full_text(false, "가정통신문 만들어 줘", data()));
  std::string env = read_file(work / "env.txt");
  EXPECT_THAT(env, Not(HasSubstr("CLAUDECODE=")));
  EXPECT_THAT(env, Not(HasSubstr("CLAUDE_CODE_ENTRYPOINT=")));
  EXPECT_THAT(env, Not(HasSubstr("claude_agent_sdk_version=")));
  EXPECT_EQ(vellumar::testing::env_value(env, "VELLUMAR_KEEP_ME"), "yes");

  EXPECT_EQ(r.spawn_calls, 1);
  EXPECT_GT(r.pid, 0u);
  EXPECT_FALSE(r.events_before_spawn);
  std::vector<ChatEvent> want = {
      ev::Session{"0b7c2f3e-5d1a-4e8b-9c6f-2a4d8e1f3b5c"},
      ev::Text{"안녕하세요, "},
      ev::Text{"선생님."},
      ev::Agent{"toolu_01", "vellumar-docs", "가정통신문 초안"},
      ev::Tool{"Read", "C:\\업무\\계획.hwpx"},
      ev::Sub{"toolu_01", "Write", "C:\\업무\\초안.hwpx"},
      ev::Back{"toolu_02"},
      ev::Usage{215, 42},
      ev::Denied{"Bash", "rm -rf 산출물"},
      ev::Denied{"명령", "Remove-Item -Recurse C:\\업무"},
      done_ok(),
  };
  EXPECT_EQ(r.events, want);
  expect_one_done_last(r);
}

TEST_F(ChatTurnTest, CodexTurnDeliversOnlyTheFirstDoneAndLast) {
  set_env("FAKE_STREAM", (kData / "codex_turn.jsonl").string());
  auto turn = turn_for(program(AgentKind::Codex, "fake_agent.play", "codex"));
  turn.session = "short";  // not a safe id: a new session
  turn.model = "gpt-6.2-sol";
  turn.all_permissions = true;
  TurnRun r = run(turn);

  EXPECT_EQ(args_seen(), (std::vector<std::string>{"exec", "--dangerously-bypass-approvals-and-sandbox",
                                                   "-m", "gpt-6.2-sol", "--json",
                                                   "--skip-git-repo-check", "-"}));
  EXPECT_EQ(read_file(work / "stdin.txt"), chat_full_text(false, "안녕하세요", data()));
  std::vector<ChatEvent> want = {
      ev::Session{"019a2b3c-4d5e-7f60-8a9b-0c1d2e3f4a5b"},
      ev::Tool{"명령", "bash -lc 'ls 산출물'"},
      ev::Text{"목록을 봤습니다.\n"},
      ev::Usage{1200, 30},
      done_error("stream disconnected"),
  };
  EXPECT_EQ(r.events, want);
  expect_one_done_last(r);
}

TEST_F(ChatTurnTest, AgyTurnTakesThePromptAsAnArgumentAndReadsItsStream) {
  set_env("FAKE_STREAM", (kData / "agy_turn.jsonl").string());
  auto turn = turn_for(program(AgentKind::Antigravity, "fake_agent.play", "agy"));
  turn.session = "agy-conv-12345678";
  TurnRun r = run(turn);

  std::string full = chat_full_text(true, "안녕하세요", data());
  EXPECT_THAT(full, HasSubstr(std::string(agy_terminal_note())));
  EXPECT_EQ(args_seen(), (std::vector<std::string>{"--mode", "auto", "--settings",
                                                   agy_permission_settings(), "--print", full,
                                                   "--output-format", "stream-json",
                                                   "--conversation", "agy-conv-12345678"}));
  EXPECT_EQ(read_file(work / "stdin.txt"), "");
  std::vector<ChatEvent> want = {
      ev::Session{"agy-conv-12345678"},
      ev::Text{"네, "},
      ev::Tool{"hwpx·read", "계획.hwpx"},
      ev::Text{"읽었습니다."},
      ev::Usage{150, 7},
      ev::Denied{"run_command", "Antigravity 가 묻지 못해 저절로 거절함"},
      done_ok(),
  };
  EXPECT_EQ(r.events, want);
  expect_one_done_last(r);
}

TEST_F(ChatTurnTest, AgyRefusesMoreThan8000CharactersBeforeStarting) {
  auto agy = program(AgentKind::Antigravity, "fake_agent.play", "agy");
  set_env("FAKE_STREAM", (kData / "plain_answer.txt").string());
  std::string at_limit;
  for (int i = 0; i < 8000; ++i) at_limit += "가";

  TurnRun over = run(turn_for(agy, at_limit + "나"));
  EXPECT_EQ(over.spawn_calls, 0);
  ASSERT_EQ(over.events.size(), 1u);
  EXPECT_EQ(last_done(over), (ev::Done{false, "글이 8000자를 넘습니다. 나눠 보내 주세요."}));

  TurnRun fits = run(turn_for(agy, at_limit));
  EXPECT_EQ(fits.spawn_calls, 1);
  EXPECT_EQ(last_done(fits), (ev::Done{true, std::nullopt}));
}

TEST_F(ChatTurnTest, EndsByExitCodeWhenNoEndRecordCame) {
  auto claude = program(AgentKind::Claude, "fake_agent.play", "claude");
  set_env("FAKE_STREAM", (kData / "plain_answer.txt").string());
  {
    TurnRun r = run(turn_for(claude));
    EXPECT_EQ(r.events, (std::vector<ChatEvent>{ev::Text{"다 했습니다\n"}, done_ok()}));
  }
  set_env("FAKE_STREAM", std::nullopt);
  set_env("FAKE_STDERR", (kData / "stderr_login.txt").string());
  set_env("FAKE_EXIT", "1");
  {
    TurnRun r = run(turn_for(claude));
    ASSERT_EQ(r.events.size(), 1u);
    EXPECT_EQ(*last_done(r).error,
              "Claude Code 로그인이 풀렸습니다. 아래 [다시 로그인] 을 눌러 브라우저에서 로그인한 뒤 "
              "다시 보내세요. (Error: Invalid API key · Please run /login)");
  }
  set_env("FAKE_STDERR", std::nullopt);
  {
    TurnRun r = run(turn_for(claude));
    EXPECT_EQ(r.events, std::vector<ChatEvent>{done_error("끝났습니다(까닭을 받지 못함)")});
  }
}

// A line in the system code page reads with U+FFFD, one past the line limit is named in the
// answer, and the failed end that follows them still counts.
TEST_F(ChatTurnTest, BrokenBytesAndAnOverlongLineAreReadOn) {
  TurnRun r = run(turn_for(program(AgentKind::Claude, "broken_agent.play", "claude")));
  EXPECT_EQ(r.events, (std::vector<ChatEvent>{
                          ev::Text{"hello\n"},
                          ev::Text{"bad \uFFFD\uFFFD line\n"},
                          ev::Text{"\uFFFD\uFFFD "},
                          ev::Text{std::string(kLineLeftOutNote)},
                          ev::Text{"뒤에 온 글"},
                          done_error("Claude Code 가 일하는 도중 오류가 나 멈췄습니다. 한 번 더 보내 보세요. "
                                     "(error_during_execution)"),
                      }));
}

// An empty answer marked done would tell the teacher the work was done; a bare error code tells
// nothing. Each agent's own end record and a bare exit are checked alike.
TEST_F(ChatTurnTest, NoAnswerIsNoSuccessAndBareCodesBecomeSentences) {
  const std::string none = " 가 아무 답도 하지 않고 끝났습니다. 한 번 더 보내 보세요.";
  const std::string claude_text =
      R"(out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":"네"}}})";
  struct Case {
    const char* what;
    AgentKind kind;
    std::string script;
    ev::Done want;
  } cases[] = {
      {"exit 0 without output", AgentKind::Claude, "exit 0", {false, "Claude Code" + none}},
      {"only blank lines and bare values", AgentKind::Claude, "out   \nout 42\nout \"x\"",
       {false, "Claude Code" + none}},
      {"a successful end without any answer", AgentKind::Claude,
       R"(out {"type":"result","subtype":"success","is_error":false})", {false, "Claude Code" + none}},
      {"standard error tells why", AgentKind::Codex, "err warning: no model\nexit 0",
       {false, "Codex (GPT)" + none + " (warning: no model)"}},
      {"a blank answer", AgentKind::Claude,
       R"(out {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":" \n "}}})",
       {false, "Claude Code" + none}},
      {"a tool used and nothing said", AgentKind::Claude,
       R"(out {"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"Write","input":{"file_path":"a.md"}}]}})",
       {true, std::nullopt}},
      {"an answer", AgentKind::Claude, claude_text + "\n" + R"(out {"type":"result","is_error":false})",
       {true, std::nullopt}},
      {"out of turns", AgentKind::Claude, R"(out {"type":"result","subtype":"error_max_turns","is_error":true})",
       {false, "Claude Code 가 한 번에 할 수 있는 만큼 일하고 멈췄습니다. 이어 하려면 한 번 더 보내세요. (error_max_turns)"}},
      {"an unknown code", AgentKind::Claude, R"(out {"type":"result","subtype":"error_new_kind","is_error":true})",
       {false, "Claude Code 가 오류로 멈췄습니다. (error_new_kind)"}},
      {"a sentence stays", AgentKind::Claude,
       R"(out {"type":"result","subtype":"error_during_execution","is_error":true,"result":"Credit balance is too low"})",
       {false, "Credit balance is too low"}},
      {"a code that means a lost sign-in", AgentKind::Claude,
       R"(out {"type":"result","subtype":"authentication_failed","is_error":true})",
       {false, "Claude Code 로그인이 풀렸습니다. 아래 [다시 로그인] 을 눌러 브라우저에서 로그인한 뒤 다시 보내세요. "
               "(authentication_failed)"}},
      {"no reason at all", AgentKind::Codex, R"(out {"type":"turn.failed","error":{"message":""}})",
       {false, "Codex (GPT) 가 까닭을 알리지 않고 멈췄습니다."}},
      {"a status word", AgentKind::Antigravity, R"(out {"event":"result","result":{"status":"CANCELLED"}})",
       {false, "Antigravity (제미나이) 가 오류로 멈췄습니다. (CANCELLED)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const char* name = c.kind == AgentKind::Claude ? "claude" : c.kind == AgentKind::Codex ? "codex" : "agy";
    fs::path to = vellumar::testing::place_fake_program(
        root() / "bin" / vellumar::testing::program_file_name(name), c.script + "\n");
    TurnRun r = run(turn_for({to, std::string(workspace::agent_label(c.kind)), true, c.kind}));
    expect_one_done_last(r);
    EXPECT_EQ(last_done(r), c.want);
  }
}

// Past the bound the answer stops where it is cut, says so, and its tool lines stop too; the
// turn itself reads on to the agent's own end.
TEST_F(ChatTurnTest, OneAnswerKeepsAtMostTheBound) {
  std::string piece;
  while (piece.size() < 4000) piece += "답";
  const std::size_t lines = kAnswerLimit / piece.size() + 2;
  std::string script =
      "repeat " + std::to_string(lines) +
      R"( {"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":")" +
      piece + "\"}}}\n" +
      R"(out {"type":"assistant","message":{"content":[{"type":"tool_use","id":"t","name":"Write","input":{"file_path":"a.md"}}]}})" +
      "\n" + R"(out {"type":"result","is_error":false,"usage":{"input_tokens":1,"output_tokens":2}})" + "\n";
  fs::path to = vellumar::testing::place_fake_program(
      root() / "bin" / vellumar::testing::program_file_name("claude"), script);
  TurnRun r = run(turn_for({to, "Claude Code", true, AgentKind::Claude}));
  std::string text;
  std::size_t after_cut = 0;
  for (const auto& e : r.events) {
    if (!text.empty() && text.ends_with(kAnswerCutNote)) ++after_cut;
    if (auto* t = std::get_if<ev::Text>(&e)) text += t->d;
    EXPECT_FALSE(std::holds_alternative<ev::Tool>(e));
  }
  ASSERT_TRUE(text.ends_with(kAnswerCutNote));
  EXPECT_EQ(text.size() - kAnswerCutNote.size(), kAnswerLimit - kAnswerLimit % 3);
  EXPECT_TRUE(workspace::is_valid_utf8(text));
  EXPECT_EQ(after_cut, 2u);  // the usage and the end
  EXPECT_EQ(last_done(r), (ev::Done{true, std::nullopt}));
}

// A sink that throws (out of memory in the caller) ends the turn; the pipe reader, with more
// output queued than the queue holds, does not keep it waiting.
TEST_F(ChatTurnTest, ASinkThatThrowsEndsTheTurnWhileTheAgentFloods) {
  std::string script =
      "repeat 6000 " + std::string(R"({"type":"stream_event","event":{"type":"content_block_delta","delta":{"type":"text_delta","text":")") +
      std::string(4000, 'x') + "\"}}}\n";
  fs::path to = vellumar::testing::place_fake_program(
      root() / "bin" / vellumar::testing::program_file_name("claude"), script);
  std::size_t seen = 0;
  auto sink = [&](ChatEvent) {
    if (++seen == 1) std::this_thread::sleep_for(500ms);  // the reader fills the queue meanwhile
    throw std::runtime_error("sink failed");
  };
  EXPECT_THROW(run_chat_turn(turn_for({to, "Claude Code", true, AgentKind::Claude}), {}, sink),
               std::runtime_error);
  EXPECT_EQ(seen, 1u);
}

TEST_F(ChatTurnTest, PlainLinesAreMasked) {
  fs::path script = vellumar::testing::place_fake_program(
      root() / "bin" / vellumar::testing::program_file_name("claude"), "out key sk-ant-abcdefghijklmnop1234 here\n");
  TurnRun r = run(turn_for({script, "Claude Code", true, AgentKind::Claude}));
  EXPECT_EQ(r.events, (std::vector<ChatEvent>{ev::Text{"key 〔가림〕 here\n"}, done_ok()}));
}

TEST_F(ChatTurnTest, AProgramThatCannotStartEndsWithItsLabel) {
  TurnRun r = run(turn_for({root() / "bin" / "missing-codex", "Codex (GPT)", true, AgentKind::Codex}));
  EXPECT_EQ(r.spawn_calls, 0);
  ASSERT_EQ(r.events.size(), 1u);
  EXPECT_THAT(*last_done(r).error, ::testing::StartsWith("Codex (GPT) 를 띄우지 못했습니다: "));
}

TEST_F(ChatTurnTest, ASilentAgentIsEndedAtTheNoAnswerLimit) {
  auto silent = program(AgentKind::Claude, "silent_agent.play", "claude");
  for (std::uint64_t limit : {0u, 1u}) {
    SCOPED_TRACE(limit);
    auto turn = turn_for(silent);
    turn.no_answer_limit = limit;
    TurnRun r = run(turn);
    EXPECT_EQ(r.events,
              std::vector<ChatEvent>{done_error(
                  "Claude Code 가 " + std::to_string(limit) +
                  "초 동안 답하지 않아 멈췄습니다. 로그인이나 「이 폴더를 믿을까요?」 같은 확인을 기다리고 "
                  "있을 수 있습니다. [AI 앱에서 이어 하기] 를 눌러 그 창에서 확인하세요.")});
    EXPECT_GE(r.took, std::chrono::seconds(limit));
    EXPECT_LT(r.took, std::chrono::seconds(limit) + 2s);
  }
}

TEST_F(ChatTurnTest, AnAgentThatAnsweredIsNotStoppedWhileItThinks) {
  // It answers at once and then works for twice the limit.
  auto turn = turn_for(program(AgentKind::Claude, "slow_agent.play", "claude"));
  turn.no_answer_limit = 2;
  TurnRun r = run(turn);
  EXPECT_EQ(r.events, (std::vector<ChatEvent>{ev::Session{"slow-session-1"}, ev::Text{"다 생각했습니다"}, done_ok()}));
  EXPECT_GE(r.took, 4s);
}

TEST_F(ChatTurnTest, EndsWhenTheAgentHasEndedThoughAHelperHoldsItsOutput) {
  // The helper it leaves behind keeps the output pipe open for a minute.
  auto turn = turn_for(program(AgentKind::Claude, "background_agent.play", "claude"));
  TurnRun r = run(turn);
  EXPECT_EQ(r.events, (std::vector<ChatEvent>{ev::Session{"bg-session-1"}, ev::Text{"맡겼습니다"}, done_ok()}));
  EXPECT_LT(r.took, 5s);
  const int helper = std::atoi(read_file(work / "helper.pid").c_str());
  ASSERT_GT(helper, 0);
  EXPECT_FALSE(process_gone(helper));  // what the agent started on purpose is not ended
  platform::kill_process_tree(helper);
}

TEST_F(ChatTurnTest, StopEndsTheWholeProcessTree) {
  auto turn = turn_for(program(AgentKind::Claude, "tree_agent.play", "claude"));
  std::thread stopper;
  int grandchild = 0;
  TurnRun r = run(turn, [&](std::uint32_t pid) {
    stopper = std::thread([&, pid] {
      grandchild = vellumar::testing::wait_for_pids({work / "grandchild.pid"})[0];
      platform::kill_process_tree(static_cast<int>(pid));
    });
  });
  stopper.join();
  EXPECT_EQ(r.events, (std::vector<ChatEvent>{ev::Session{"tree-session-1"},
                                              done_error("끝났습니다(까닭을 받지 못함)")}));
  ASSERT_GT(grandchild, 0);
  EXPECT_TRUE(vellumar::testing::all_gone({grandchild}));
  EXPECT_LT(r.took, 20s);
}


// Helpers that leave the agent's process group (one in a session of its own, a daemon whose
// parent is gone) end with the turn all the same, whichever way it is ended.
class TurnTreeTest : public ChatTurnTest {
 protected:
  std::vector<fs::path> pid_files() const {
    return {work / "agent.pid", work / "group.pid", work / "session.pid", work / "daemon.pid"};
  }
  std::vector<int> started_tree() {
    auto pids = vellumar::testing::wait_for_pids(pid_files());
    for (size_t i = 0; i < pids.size(); ++i) EXPECT_GT(pids[i], 0) << pid_files()[i];
    return pids;
  }
};

TEST_F(TurnTreeTest, StopAndTheWatchdogEndEveryProcessTheAgentStarted) {
  struct Case {
    const char* name;
    const char* script;
    std::uint64_t limit;
    bool stop;
    std::vector<ChatEvent> events;
  };
  const std::string timeout =
      "Claude Code 가 5초 동안 답하지 않아 멈췄습니다. 로그인이나 「이 폴더를 믿을까요?」 같은 확인을 기다리고 "
      "있을 수 있습니다. [AI 앱에서 이어 하기] 를 눌러 그 창에서 확인하세요.";
  const Case cases[] = {
      {"stop", "forking_agent.play", 600, true,
       {ev::Session{"fork-session-1"}, done_error("끝났습니다(까닭을 받지 못함)")}},
      // The helpers start well within the limit.
      {"watchdog", "forking_silent_agent.play", 5, false, {done_error(timeout)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : pid_files()) fs::remove(f);
    auto turn = turn_for(program(AgentKind::Claude, c.script, "claude"));
    turn.no_answer_limit = c.limit;
    std::vector<int> pids;
    std::thread stopper;
    TurnRun r = run(turn, [&](std::uint32_t pid) {
      stopper = std::thread([&, pid] {
        pids = started_tree();
        if (c.stop) platform::kill_process_tree(static_cast<int>(pid));
      });
    });
    stopper.join();
    EXPECT_EQ(r.events, c.events);
    EXPECT_TRUE(vellumar::testing::all_gone(pids));
  }
}

// The program that ran the turn is killed outright (the window, say, by the system): its
// agent's tree must not work on unattended.
TEST_F(TurnTreeTest, KillingTheProgramThatRunsTheTurnEndsTheAgentsTree) {
  auto agent = program(AgentKind::Claude, "forking_agent.play", "claude");
  platform::ProcessSpec spec;
  spec.program = VELLUMAR_TURN_HOST;
  spec.args = {agent.path.string(), work.string()};
  auto host = platform::Child::spawn(spec);
  ASSERT_TRUE(host.has_value()) << host.error();
  std::vector<int> pids = started_tree();
  host->kill_alone();
  ASSERT_TRUE(host->wait(std::chrono::seconds(60)).has_value());
  EXPECT_TRUE(vellumar::testing::all_gone(pids));
}

}  // namespace
}  // namespace vellumar::chat
