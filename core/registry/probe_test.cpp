#include "core/registry/probe.h"

#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/registry/target_file.h"
#include "testsupport/fake_program.h"
#include "testsupport/json_text.h"
#include "testsupport/process_state.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::TempDir;

// The stand-in server, placed in the notes folder.
std::string fake_server(const TempDir& notes) {
  return testing::place_fake_program(notes.path() / "bin" / testing::program_file_name("fake-mcp"),
                                     testing::play_step(fs::path(VELLUMAR_TESTDATA) / "fake_mcp.play"))
      .string();
}

ProbeRequest fake(const std::string& mode, const TempDir& notes, bool list_tools = false) {
  ProbeRequest r;
  r.command = fake_server(notes);
  r.args = {mode, notes.path().string()};
  r.list_tools = list_tools;
  return r;
}

// Gone: no such process, or only its zombie left before the reaper gets to it.
bool process_gone(int pid) {
  for (int i = 0; i < 100; ++i) {
    if (testing::process_gone(pid)) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

int pid_in(const fs::path& file) { return std::stoi(read_file(file)); }

TEST(Probe, HandshakeSendsExactlyTheThreeLinesAndReadsTheAnswer) {
  TempDir notes;
  auto r = probe_command(fake("ok", notes, true), 20s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "fake-server");
  EXPECT_EQ(r->version, "1.4.2-beta");
  ASSERT_TRUE(r->tools);
  EXPECT_EQ(*r->tools, 3u);
  EXPECT_LT(r->ms, 20000u);
  EXPECT_EQ(read_file(notes.path() / "received"),
            "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{\"protocolVersion\":"
            "\"2024-11-05\",\"capabilities\":{},\"clientInfo\":{\"name\":\"vellumar\",\"version\":"
            "\"2\"}}}\n"
            "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
            "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\",\"params\":{}}\n");
  EXPECT_EQ(kProbeInitialize.size(), 153u);
  EXPECT_EQ(kProbeInitialized.size(), 54u);
  EXPECT_EQ(kProbeToolsList.size(), 58u);
  EXPECT_TRUE(process_gone(pid_in(notes.path() / "pid")));
}

TEST(Probe, WithoutToolListOnlyTheGreetingIsSent) {
  TempDir notes;
  auto r = probe_command(fake("ok", notes), 20s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->tools);
  EXPECT_EQ(read_file(notes.path() / "received"), std::string(kProbeInitialize) + "\n");
}

TEST(Probe, NoiseBeforeTheAnswerIsDropped) {
  TempDir notes;
  auto r = probe_command(fake("noise", notes), 20s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "fake-server");
  EXPECT_EQ(r->version, "1.4.2-beta");
}

struct FailCase {
  const char* mode;
  const char* error;
  bool waits_for_deadline;
};

class ProbeFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(ProbeFailure, GivesItsMessageAndLeavesNoProcess) {
  TempDir notes;
  const auto limit = 1500ms;
  const auto t0 = std::chrono::steady_clock::now();
  auto r = probe_command(fake(GetParam().mode, notes), limit);
  const auto took = std::chrono::steady_clock::now() - t0;
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), GetParam().error);
  if (GetParam().waits_for_deadline) {
    EXPECT_GE(took, limit);
  }
  EXPECT_LT(took, limit + 3s);
  EXPECT_TRUE(process_gone(pid_in(notes.path() / "pid")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProbeFailure,
    ::testing::Values(FailCase{"silent", "인사에 답이 없습니다", true},
                      FailCase{"string-id", "인사에 답이 없습니다", true},
                      FailCase{"error", "인사 답에 serverInfo 가 없습니다", false}),
    [](const auto& info) {
      std::string name = info.param.mode;
      std::erase(name, '-');
      return name;
    });

TEST(Probe, AServerThatQuitsAtOnceFailsWithoutWaitingForTheDeadline) {
  TempDir notes;
  const auto t0 = std::chrono::steady_clock::now();
  auto r = probe_command(fake("exit", notes), 20s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "인사에 답이 없습니다");
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
}

TEST(Probe, TheDeadlineIsTwentySecondsForServerEntries) {
  EXPECT_EQ(kProbeServerLimit, 20s);
}

TEST(Probe, AToolListThatNeverComesIsNoFailure) {
  TempDir notes;
  const auto t0 = std::chrono::steady_clock::now();
  auto r = probe_command(fake("no-tools", notes, true), 1500ms);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->tools);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, 1500ms);
}

TEST(Probe, ServerInfoThatIsNoObjectGivesEmptyNameAndVersion) {
  TempDir notes;
  auto r = probe_command(fake("info-string", notes), 20s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "");
  EXPECT_EQ(r->version, "");
}

TEST(Probe, TheWholeProcessTreeEnds) {
  TempDir notes;
  auto r = probe_command(fake("grandchild", notes), 20s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_TRUE(process_gone(pid_in(notes.path() / "pid")));
  EXPECT_TRUE(process_gone(pid_in(notes.path() / "grandchild")));
}

TEST(Probe, EnvironmentPairsAndPathReachTheChild) {
  TempDir notes;
  ProbeRequest req = fake("env", notes);
  req.env = {{"PROBE_A", "a"}, {"PROBE_B", "b c"}};
  req.path = "/only/this";
  auto r = probe_command(req, 20s);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->name, "a|b c|");
  EXPECT_EQ(r->version, "/only/this");
}

TEST(Probe, ServerEntriesGiveTheVersionTheServerReports) {
  TempDir notes;
  auto entry_for = [&](const std::string& mode, const std::string& env) {
    return entry_from_value(
        "x", Json::parse(fmt::format(R"({{"command":{},"args":[{},{}],"env":{}}})",
                                     testing::json_string(fake_server(notes)), testing::json_string(mode),
                                     testing::json_string(notes.path().string()), env)));
  };
  // String members of "env" reach the server; a number or null does not.
  EXPECT_EQ(probe_server(entry_for("env-version", R"({"PROBE_A":"3.2.1-rc","PROBE_N":5})")),
            (workspace::Version{3, 2, 1}));
  EXPECT_EQ(probe_server(entry_for("env-version", R"({"PROBE_A":"3.2.1","PROBE_N":"5"})")),
            (workspace::Version{3, 2, 15}));
  EXPECT_EQ(probe_server(entry_for("ok", "null")), (workspace::Version{1, 4, 2}));
  EXPECT_EQ(probe_server(entry_for("info-string", "{}")), std::nullopt);
  EXPECT_EQ(probe_server(entry_for("silent", "{}"), 500ms), std::nullopt);
  EXPECT_EQ(probe_server(entry_from_value("web", Json::parse(R"({"url":"https://x.test/mcp"})"))),
            std::nullopt);
}

TEST(Probe, ShellScriptsAreRefusedWithoutStartingAnything) {
  struct Case {
    const char* command;
    bool refused;
  } cases[] = {{"start.CMD", true}, {"x.bat", true}, {"C:\\a\\run.Ps1", true}, {".cmd", true},
               {"cmd", false},      {"bat", false},  {"node.exe", false},      {"a.cmdx", false}};
  for (const Case& c : cases) EXPECT_EQ(probe_refused(c.command), c.refused) << c.command;

  TempDir notes;
  ProbeRequest req;
  req.command = (notes.path() / "start.CMD").string();
  auto r = probe_command(req, 1s);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "셸 없이는 띄울 수 없는 명령입니다");
}

TEST(Probe, AProgramThatCannotStartIsReported) {
  ProbeRequest req;
  req.command = "/no/such/server";
  auto r = probe_command(req, 1s);
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("띄우지 못했습니다: ")) << r.error();
}

}  // namespace
}  // namespace vellumar::registry
