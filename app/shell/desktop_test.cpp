#include "app/shell/desktop.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "core/registry/launch.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

TEST(DisconnectSwitch, OnlyTheExactWordAnywhere) {
  struct Case {
    std::vector<std::string> args;
    bool report;
  } cases[] = {
      {{"VELLUMAR", "--disconnect-all"}, true},
      {{"VELLUMAR", "--x", "y", "--disconnect-all", "z"}, true},
      {{"--disconnect-all"}, true},
      {{"VELLUMAR"}, false},
      {{"VELLUMAR", "--Disconnect-All"}, false},
      {{"VELLUMAR", "--disconnect-all=1"}, false},
      {{"VELLUMAR", "-disconnect-all"}, false},
      {{"VELLUMAR", " --disconnect-all"}, false},
      {{"VELLUMAR", "--disconnect-all "}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(wants_disconnect_all(c.args), c.report) << c.args.back();
}

TEST(DisconnectReport, OneLinePerRowWithoutTheStage) {
  EXPECT_EQ(disconnect_report({}), "");
  EXPECT_EQ(disconnect_report({{"disconnect", "Codex · hwpx", "ok", "뺌"},
                               {"disconnect", "도구 폴더", "fail", "a\tb"}}),
            "ok Codex · hwpx \u2014 뺌\nfail 도구 폴더 \u2014 a\tb\n");
}

class DesktopRun : public testing::TempHomeTest {
 protected:
  testing::ProgramRun run(std::vector<std::pair<std::string, std::optional<std::string>>> env = {}) {
    // The mode never opens a window, so no display is offered.
    env.emplace_back("DISPLAY", std::nullopt);
    env.emplace_back("WAYLAND_DISPLAY", std::nullopt);
    return testing::run_program(VELLUMAR_DESKTOP_PATH, {"--keep", "--disconnect-all"},
                                {.env = env, .time_limit = std::chrono::seconds(60)});
  }
  fs::path report() const { return roaming() / "VELLUMAR" / "풀기 기록.txt"; }

  void profile() {
    write_file(home() / ".codex" / "config.toml", "[mcp_servers]\nmine = { command = 'python' }\n");
    write_file(registry::programs_dir(local()) / "law-mcp" / "law-mcp.mjs", "");
  }
};

TEST_F(DesktopRun, WritesTheRowsAndReplacesAnEarlierReport) {
  profile();
  write_file(report(), "an earlier, longer report that must not survive\n");
  auto r = run();
  ASSERT_EQ(r.code, 0) << r.err << r.start_error;
  EXPECT_EQ(read_file(report()),
            "kept Codex \u2014 VELLUMAR 가 넣은 연결이 없음\nok 도구 폴더 · law-mcp \u2014 지움\n");
  EXPECT_FALSE(fs::exists(registry::programs_dir(local()) / "law-mcp"));
  EXPECT_EQ(read_file(home() / ".codex" / "config.toml"), "[mcp_servers]\nmine = { command = 'python' }\n");

  // Nothing left to do: the file is there and empty.
  write_file(home() / ".codex" / "config.toml", "");
  fs::remove(home() / ".codex" / "config.toml");
  r = run();
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_TRUE(fs::exists(report()));
  EXPECT_EQ(read_file(report()), "");
}

TEST_F(DesktopRun, WithoutAppDataTheReportGoesUnderTheHomeFolder) {
  profile();
  // The Windows rule, which a profile folder brings with it whatever session the test runs in.
  set_env("USERPROFILE", home().string());
  set_env("APPDATA", std::nullopt);
  auto r = run({{"APPDATA", std::nullopt}});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(fs::exists(home() / "AppData" / "Roaming" / "VELLUMAR" / "풀기 기록.txt"));
}

TEST_F(DesktopRun, WithoutUserProfileNothingHappens) {
  profile();
  auto r = run({{"USERPROFILE", std::nullopt}, {"HOME", std::nullopt}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(report()));
  EXPECT_TRUE(fs::exists(registry::programs_dir(local()) / "law-mcp"));
}

TEST_F(DesktopRun, AnUnwritableReportFolderStillEndsWithZero) {
  profile();
  write_file(roaming() / "VELLUMAR", "a file where the folder should be");
  auto r = run();
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(registry::programs_dir(local()) / "law-mcp"));
}

TEST_F(DesktopRun, WithoutADisplayStartUpFailsWithCode101) {
  auto r = testing::run_program(VELLUMAR_DESKTOP_PATH, {},
                                {.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}});
  EXPECT_EQ(r.code, 101) << r.out << r.err;
  EXPECT_NE(r.err.find("VELLUMAR 창을 띄우지 못했습니다: "), std::string::npos) << r.err;
}

// The window under a virtual display: the page is served from the embedded files, its script
// runs under the policy and reaches the shell through the bridge.
TEST_F(DesktopRun, WindowServesThePageUnderAVirtualDisplay) {
  auto xvfb = testing::run_program("/usr/bin/which", {"xvfb-run"});
  if (xvfb.code != 0) GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb): no window test";
  auto r = testing::run_program("xvfb-run", {"-a", VELLUMAR_SMOKE_PATH},
                                {.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
                                 .time_limit = std::chrono::seconds(90)});
  ASSERT_FALSE(r.timed_out) << r.out << r.err;
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("title: 시작\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("title: ok VELLUMAR 2.1.5 csp | 모르는 명령입니다: chat_sen\n"), std::string::npos) << r.out << r.err;
}

}  // namespace
}  // namespace vellumar::app
