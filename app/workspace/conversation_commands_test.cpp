// The conversation commands: the agents found, the list, one conversation, removal and the
// agent's own window.
#include "app/workspace/conversation_commands.h"

#include <sys/stat.h>

#include <chrono>
#include <thread>

#include <gmock/gmock.h>

#include "app/workspace/chat_commands.h"
#include "app/workspace/chat_commands_test_support.h"
#include "testsupport/fake_terminal.h"
#include "testsupport/memory_bound.h"
#include "testsupport/system_texts.h"

namespace vellumar::app {
namespace {
namespace fs = std::filesystem;
namespace ws = workspace;

class ConversationTest : public DailyTest {
 protected:
  ConversationTest() = default;
  explicit ConversationTest(testing::HomeLayout layout) : DailyTest(layout) {}
  chat::Conv stored(std::string id, std::string updated, ws::AgentKind ai = ws::AgentKind::Claude) {
    chat::Conv c = chat::new_conversation(ai);
    c.id = std::move(id);
    c.title = "제목 " + c.id;
    c.updated = std::move(updated);
    EXPECT_TRUE(chat::save_conversation(*ws::known_dirs(), c).has_value());
    return c;
  }
};

TEST_F(ConversationTest, FindReportsTheAgentsAndTheWorkFolder) {
  const std::string folders = R"(,"downloads":")" + (home() / "Downloads").string() + R"(","cli":")" +
                              (local() / "Programs" / "vellumar-relay" / "vellumar-cli.exe").string() + R"("})";
  EXPECT_EQ(chat_find(Json::object(), ctx)->dump(), R"({"ais":[],"cwd":null)" + folders);
  place_agent("claude", "#!/bin/sh\n");
  place_agent("antigravity-ide", "#!/bin/sh\n");
  fs::path work = make_work_folder();
  std::string want =
            R"({"ais":[{"ai":"claude","label":"Claude Code","path":")" + (agents / "claude").string() +
                R"x(","answers":true},{"ai":"antigravity","label":"Antigravity (제미나이)","path":")x" +
                (agents / "antigravity-ide").string() + R"(","answers":false}],"cwd":")" + work.string() + "\"" +
                folders;
  EXPECT_EQ(chat_find(Json::object(), ctx)->dump(), want);
}

// An ordinary Linux desktop session: the desktop's downloads folder, the XDG program folder.
class ConversationSessionTest : public ConversationTest {
 protected:
  ConversationSessionTest() : ConversationTest(testing::HomeLayout::session) {}
};

TEST_F(ConversationSessionTest, FindNamesThisSessionsFolders) {
  testing::write_file(roaming() / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/다운로드\"\n");
  auto found = chat_find(Json::object(), ctx);
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ((*found)["downloads"], (home() / "다운로드").string());
  EXPECT_EQ((*found)["cli"],
            (home() / ".local" / "share" / "Programs" / "vellumar-relay" / "vellumar-cli.exe").string());
}

TEST_F(ConversationTest, ListIsNewestFirstAndSkipsDamagedFiles) {
  EXPECT_EQ(*chat_list(Json::object(), ctx), Json::array());
  stored("conv-aaaa-0001", "2026-12-01 09:00");
  stored("conv-bbbb-0002", "2026-12-03 09:00", ws::AgentKind::Codex);
  fs::path damaged = chat::conversations_dir(*ws::known_dirs()) / "conv-cccc-0003.json";
  testing::write_file(damaged, "{");
  auto list = chat_list(Json::object(), ctx);
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(list->dump(),
            R"([{"id":"conv-bbbb-0002","ai":"codex","title":"제목 conv-bbbb-0002","updated":"2026-12-03 09:00"},)"
            R"({"id":"conv-aaaa-0001","ai":"claude","title":"제목 conv-aaaa-0001","updated":"2026-12-01 09:00"}])");
  EXPECT_TRUE(fs::exists(damaged));
}

// Listing reads each file's head, never its messages: long conversations cost neither memory
// nor time, and a pipe named like a conversation does not hold the list up.
TEST_F(ConversationTest, ListReadsNoWholeFilesWithinAMemoryBound) {
  constexpr std::size_t kBody = 24 << 20;
  fs::path folder = chat::conversations_dir(*ws::known_dirs());
  for (int i = 1; i <= 4; ++i) {
    chat::Conv c = chat::new_conversation(ws::AgentKind::Claude);
    c.id = "conv-long-000" + std::to_string(i);
    c.title = "긴 대화 " + std::to_string(i);
    c.updated = "2026-12-0" + std::to_string(i) + " 09:00";
    c.msgs.push_back({"ai", std::string(kBody, 'a'), {}, {}, std::nullopt, c.updated});
    testing::write_file(folder / (c.id + ".json"), chat::conversation_json(c));
  }
  ASSERT_EQ(::mkfifo((folder / "conv-pipe-0001.json").c_str(), 0600), 0);
  Result<Json> list;
  {
    testing::MemoryBound bound(16 << 20);
    list = chat_list(Json::object(), ctx);
  }
  ASSERT_TRUE(list.has_value()) << list.error();
  ASSERT_EQ(list->size(), 4u);
  EXPECT_EQ((*list)[0].dump(),
            R"({"id":"conv-long-0004","ai":"claude","title":"긴 대화 4","updated":"2026-12-04 09:00"})");
}

TEST_F(ConversationTest, LoadGivesEveryKeyOrNull) {
  EXPECT_EQ(*chat_load(Json{{"id", "conv-none-0000"}}, ctx), Json(nullptr));
  EXPECT_EQ(*chat_load(Json{{"id", "../x"}}, ctx), Json(nullptr));
  chat::Conv c = stored("conv-aaaa-0001", "2026-12-01 09:00");
  auto loaded = chat_load(Json{{"id", "conv-aaaa-0001"}}, ctx);
  ASSERT_TRUE(loaded.has_value());
  std::vector<std::string> keys;
  for (auto& [k, v] : loaded->items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"id", "ai", "session", "title", "created", "updated", "msgs"}));
  EXPECT_EQ((*loaded)["session"], Json(nullptr));
}

TEST_F(ConversationTest, RemoveRefusesARunningTurnFirst) {
  stored("conv-aaaa-0001", "2026-12-01 09:00");
  ASSERT_TRUE(running_turns::try_insert("conv-aaaa-0001"));
  set_env("USERPROFILE", std::nullopt);
  set_env("HOME", std::nullopt);
  EXPECT_EQ(chat_remove(Json{{"id", "conv-aaaa-0001"}}, ctx).error(), "답을 받는 중에는 지울 수 없습니다");
  EXPECT_EQ(chat_remove(Json{{"id", "conv-bbbb-0001"}}, ctx).error(), testing::no_user_dirs_text());
  set_env("USERPROFILE", home().string());
  set_env("HOME", home().string());
  running_turns::remove("conv-aaaa-0001");
  EXPECT_EQ(*chat_remove(Json{{"id", "conv-aaaa-0001"}}, ctx), Json(nullptr));
  EXPECT_FALSE(chat::load_conversation(*ws::known_dirs(), "conv-aaaa-0001"));
  EXPECT_EQ(*chat_remove(Json{{"id", "conv-aaaa-0001"}}, ctx), Json(nullptr));  // already gone
  EXPECT_EQ(chat_remove(Json{{"id", "bad"}}, ctx).error(), "대화 번호가 이상합니다");
}

TEST_F(ConversationTest, OpenAppChecksBeforeStarting) {
  EXPECT_EQ(chat_open_app(Json{{"conv", "conv-new-00001"}, {"ai", "gemini"}}, ctx).error(), "모르는 AI");
  EXPECT_EQ(chat_open_app(Json{{"conv", "conv-new-00001"}, {"ai", "claude"}}, ctx).error(),
            "업무 폴더를 먼저 정해 주세요(설정 → 업무 폴더)");
  fs::path work = make_work_folder();
  EXPECT_EQ(chat_open_app(Json{{"conv", "conv-new-00001"}, {"ai", "codex"}}, ctx).error(),
            "Codex (GPT) 를 이 PC 에서 찾지 못했습니다");
  // Codex that reports no sign-in is refused.
  place_agent("codex", "#!/bin/sh\necho 'Not logged in'\n");
  EXPECT_EQ(chat_open_app(Json{{"conv", "conv-new-00001"}, {"ai", "codex"}}, ctx).error(),
            "Codex (GPT) 로그인이 안 돼 있습니다. 아래 [다시 로그인] 을 눌러 주세요.");
}

TEST_F(ConversationTest, OpenAppResumesTheAgentsSessionInTheWorkFolder) {
  fs::path work = make_work_folder();
  place_agent("codex",
              "#!/bin/sh\nif [ \"$1\" = login ]; then echo 'Logged in using ChatGPT'; exit 0; fi\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > opened.tmp; mv opened.tmp opened.txt\n");
  chat::Conv c = stored("conv-aaaa-0001", "2026-12-01 09:00", ws::AgentKind::Codex);
  c.session = "thread-000123";
  ASSERT_TRUE(chat::save_conversation(*ws::known_dirs(), c).has_value());
  // The agent's program is interactive: it opens in the desktop's terminal.
  const fs::path terminal = testing::place_fake_terminal(root() / "bin");
  set_env("PATH", (root() / "bin").string() + ":/usr/bin:/bin");
  // The stored agent wins over the argument.
  auto reply = chat_open_app(Json{{"conv", "conv-aaaa-0001"}, {"ai", "claude"}}, ctx);
  ASSERT_TRUE(reply.has_value()) << reply.error();
  EXPECT_EQ(*reply, Json(nullptr));
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!fs::exists(work / "opened.txt") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(testing::read_file(work / "opened.txt"), "resume\nthread-000123\n");
  EXPECT_EQ(testing::read_file(terminal.string() + ".args"),
            "-e\n" + (agents / "codex").string() + "\nresume\nthread-000123\n");
}

TEST(ResumeArgs, OnlyASafeSessionIsPassedOn) {
  ws::AgentProgram claude{"claude", "Claude Code", true, ws::AgentKind::Claude};
  ws::AgentProgram codex{"codex", "Codex (GPT)", true, ws::AgentKind::Codex};
  ws::AgentProgram agy{"agy", "Antigravity (제미나이)", true, ws::AgentKind::Antigravity};
  EXPECT_EQ(resume_args(claude, "session-01"), (std::vector<std::string>{"--resume", "session-01"}));
  EXPECT_EQ(resume_args(codex, "session-01"), (std::vector<std::string>{"resume", "session-01"}));
  EXPECT_EQ(resume_args(agy, "session-01"), (std::vector<std::string>{"--conversation", "session-01"}));
  EXPECT_TRUE(resume_args(claude, "sess-07").empty());
  EXPECT_TRUE(resume_args(claude, std::nullopt).empty());
  // An id that would read as an option of the agent's program is not passed on either.
  EXPECT_TRUE(resume_args(claude, "--dangerously-skip-permissions").empty());
}

}  // namespace
}  // namespace vellumar::app
