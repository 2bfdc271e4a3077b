#include "cli/mcp_launcher.h"

#include <signal.h>

#include <gtest/gtest.h>

#include "cli/relay_test_fixture.h"
#include "platform/process.h"
#include "testsupport/fake_program.h"
#include "testsupport/process_state.h"
#include "testsupport/run_program.h"
#include "testsupport/system_texts.h"

namespace vellumar::cli {
namespace {

namespace fs = std::filesystem;
using vellumar::testing::read_file;
using vellumar::testing::run_program;
using vellumar::testing::write_file;

TEST(McpWords, WrongWordsGiveTheUsageOnStandardErrorAndCode2) {
  struct Case {
    std::vector<std::string> words;
    std::string err;
  };
  const std::string usage = "mcp law | mcp remote <이름>\n";
  const std::string remote = "mcp remote <pixellab>\n";
  const std::vector<Case> cases = {
      {{"mcp"}, usage},
      {{"mcp", "LAW"}, usage},
      {{"mcp", "help"}, usage},
      {{"mcp", "remote"}, remote},
      {{"mcp", "remote", "playwright"}, remote},
      {{"mcp", "remote", "filesystem"}, remote},
      {{"mcp", "remote", "PixelLab"}, remote},
      {{"mcp", "remote", "nope", "pixellab"}, remote},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    auto run = run_program(VELLUMAR_CLI_PATH, c.words);
    EXPECT_EQ(run.code, 2);
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST(McpWords, WithoutItsOwnLocationTheLauncherEndsSilentlyWith2) {
  auto no_vault = [](const std::string&) { return std::optional<std::string>(); };
  for (std::optional<fs::path> program :
       {std::optional<fs::path>(), std::optional<fs::path>("/vellumar-cli")}) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(run_mcp({"law"}, McpSurroundings{program, no_vault}), 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  }
}

class RemoteTestUrl : public vellumar::testing::TempHomeTest {};

TEST_F(RemoteTestUrl, TheOverrideNeedsTheTestVault) {
  struct Case {
    std::optional<std::string> vault, override_url;
    std::optional<std::string_view> address;
    std::optional<std::string> expected;
  };
  const std::vector<Case> cases = {
      {"/v", "http://127.0.0.1:1/mcp", "https://x/mcp", "http://127.0.0.1:1/mcp"},
      {"", "http://127.0.0.1:1/mcp", std::nullopt, "http://127.0.0.1:1/mcp"},
      {std::nullopt, "http://127.0.0.1:1/mcp", "https://x/mcp", "https://x/mcp"},
      {"/v", std::nullopt, "https://x/mcp", "https://x/mcp"},
#ifndef _WIN32  // a Windows environment holds UTF-16, never bytes that are not UTF-8
      {"/v", "\xFF", "https://x/mcp", "https://x/mcp"},
#endif
      {"/v", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    set_env("VELLUMAR_TEST_VAULT", c.vault);
    set_env("VELLUMAR_TEST_REMOTE_URL", c.override_url);
    EXPECT_EQ(remote_test_url(c.address), c.expected);
  }
}

// The console as installed: <base>/vellumar-relay/vellumar-cli beside a fake Node runtime.
class LawToolTest : public vellumar::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_LAW_OC", std::nullopt);
    set_env("FAKE_NODE_EXIT", std::nullopt);
    base_ = root() / "Programs";
    fs::create_directories(base_ / "vellumar-relay");
    fs::copy_file(VELLUMAR_CLI_PATH, program());
    // Stands in for the private Node runtime: records what it was given, talks on the
    // inherited streams and ends with the code the test asks for.
    const std::string at = base_.string() + "/";
    vellumar::testing::place_fake_program(node(), "args " + at + "args.bin\nenv " + at + "env.txt\nwrite " + at +
                                                      "oc.txt $VELLUMAR_LAW_OC\nline " + at +
                                                      "line.txt\nput law got \ncat " + at +
                                                      "line.txt\nput \\n\nerr law stderr\nexit $FAKE_NODE_EXIT\n");
  }
  fs::path program() const {
    return base_ / "vellumar-relay" / vellumar::testing::program_file_name("vellumar-cli");
  }
  fs::path node() const { return base_ / "vellumar-node" / vellumar::testing::program_file_name("node"); }
  fs::path script() const { return base_ / "law-mcp" / "law-mcp.mjs"; }
  std::vector<std::string> node_args() const {
    std::vector<std::string> out;
    const std::string bytes = read_file(base_ / "args.bin");
    for (size_t start = 0, nul; (nul = bytes.find('\0', start)) != std::string::npos; start = nul + 1)
      out.push_back(bytes.substr(start, nul - start));
    return out;
  }
  std::optional<std::string> node_oc() const {
    return vellumar::testing::env_value(read_file(base_ / "env.txt"), "VELLUMAR_LAW_OC");
  }

  fs::path base_;
};

TEST_F(LawToolTest, StartsNodeWithTheScriptTheKeyAndInheritedStreams) {
  write_file(vault() / "law-oc", "  oc key \n");
  set_env("FAKE_NODE_EXIT", "3");
  set_env("LOCALAPPDATA", (root() / "elsewhere").string());
  auto run = run_program(program(), {"mcp", "law", "extra"}, {.stdin_bytes = "ping\n"});
  EXPECT_EQ(run.code, 3);
  EXPECT_EQ(node_args(), std::vector<std::string>{script().string()});
  EXPECT_EQ(read_file(base_ / "oc.txt"), "  oc key \n");
  EXPECT_EQ(run.out, "law got ping\n");
  EXPECT_EQ(run.err, "law stderr\n");
}

TEST_F(LawToolTest, WithoutTheKeyNothingIsAddedAndTheCodeIsPassedThrough) {
  for (std::string code : {"0", "7"}) {
    set_env("FAKE_NODE_EXIT", code);
    auto run = run_program(program(), {"mcp", "law"}, {.stdin_bytes = "hi\n"});
    EXPECT_EQ(run.code, std::stoi(code));
    EXPECT_EQ(node_args(), std::vector<std::string>{script().string()});
    EXPECT_EQ(node_oc(), std::nullopt);
    EXPECT_EQ(run.err, "law stderr\n");
  }
}

TEST_F(LawToolTest, ARuntimeThatCannotStartIsReportedWithCode1) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string reason;
  };
  const std::vector<Case> cases = {
#ifndef _WIN32  // Windows has no execute permission to take away
      {"not executable",
       [&] { fs::permissions(node(), fs::perms::owner_read | fs::perms::owner_write); },
       "Permission denied"},
#endif
      {"missing", [&] { fs::remove(node()); }, vellumar::testing::file_not_found_text()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.spoil();
    auto run = run_program(program(), {"mcp", "law"});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              "법령 도구를 띄우지 못했습니다(" + node().string() + "): " + c.reason + "\n");
    EXPECT_EQ(run.out, "");
  }
}

// The agent ends the relay by a signal or kills it outright, and the law tool ignores the end of
// its input: the tool and every process it started, in its group or not, must end all the same.
TEST_F(LawToolTest, EndingTheRelayEndsTheToolWithItsWholeTree) {
  const std::string at = base_.string() + "/";
  vellumar::testing::place_fake_program(node(), "pid " + at + "tool.pid\nspawn " + at + "group.pid helper.play\ndetach " +
                                                    at + "session.pid helper.play\ndaemon " + at +
                                                    "daemon.pid helper.play\nsleep 60000\n");
  write_file(base_ / "vellumar-node" / "helper.play", "sleep 60000\n");
  const std::vector<fs::path> pid_files = {base_ / "tool.pid", base_ / "group.pid", base_ / "session.pid",
                                           base_ / "daemon.pid"};
  struct Case {
    const char* name;
    int sig;  // 0: killed outright
  };
  const std::vector<Case> cases = {
#ifndef _WIN32
      {"SIGTERM", SIGTERM},
      {"SIGHUP", SIGHUP},
      {"SIGINT", SIGINT},
#endif
      {"killed", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& f : pid_files) fs::remove(f);
    platform::ProcessSpec spec;
    spec.program = program();
    spec.args = {"mcp", "law"};
    spec.stdin_mode = platform::Stdio::Pipe;  // closed at once: the tool's input has ended
    auto relay = platform::Child::spawn(spec);
    ASSERT_TRUE(relay.has_value()) << relay.error();
    const std::vector<int> pids = vellumar::testing::wait_for_pids(pid_files);
    for (size_t i = 0; i < pids.size(); ++i) ASSERT_GT(pids[i], 0) << pid_files[i];
#ifndef _WIN32
    if (c.sig) ::kill(relay->pid(), c.sig);
#endif
    if (!c.sig) relay->kill_alone();
    auto status = relay->wait(std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value());
#ifndef _WIN32
    EXPECT_EQ(status->signal, c.sig ? c.sig : SIGKILL);
#endif
    EXPECT_TRUE(vellumar::testing::all_gone(pids));
  }
}

using RemoteTokenTest = testing::RelayTest;

TEST_F(RemoteTokenTest, TheTokenIsTrimmedOfUnicodeWhiteSpace) {
  testing::ToolServer server;
  store_token("\xE3\x80\x80 tok en\xC2\xA0\r\n");
  Run run = relay(server.url(), R"({"id":1,"method":"tools/list"})"
                                "\n");
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(server.log().size(), 1u);
  EXPECT_EQ(server.log()[0].authorization, "Bearer tok en");
}

}  // namespace
}  // namespace vellumar::cli
