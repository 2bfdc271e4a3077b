// Windows forms of the process, environment, credential and rename facilities, run under Wine
// in CI.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "platform/credentials.h"
#include "platform/env.h"
#include "platform/process.h"
#include "platform/rename.h"
#include "platform/win32_text.h"
#include "testsupport/fake_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {
namespace fs = std::filesystem;
using vellumar::testing::place_fake_program;
using vellumar::testing::read_file;
using vellumar::testing::TempDir;
using vellumar::testing::write_file;

std::vector<std::string> split_nul(const std::string& bytes) {
  std::vector<std::string> out;
  size_t start = 0;
  for (size_t nul; (nul = bytes.find('\0', start)) != std::string::npos; start = nul + 1)
    out.push_back(bytes.substr(start, nul - start));
  return out;
}

bool process_gone_within(DWORD pid, std::chrono::milliseconds limit) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
  if (!h) return true;
  bool gone = WaitForSingleObject(h, static_cast<DWORD>(limit.count())) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

TEST(Win32Process, TreeKillEndsTheGrandchildThroughTheJob) {
  TempDir dir;
  const fs::path pid_file = dir.path() / "grandchild.pid";
  write_file(dir.path() / "grandchild.play", "out alive\nsleep 60000\n");
  fs::path agent = place_fake_program(dir.path() / "agent.exe",
                              "spawn " + win32::path_text(pid_file) + " " +
                                  win32::path_text(dir.path() / "grandchild.play") + "\nsleep 60000\n");
  ProcessSpec spec;
  spec.program = agent;
  spec.on_stdout_line = [](std::string_view) {};
  auto child = Child::spawn(std::move(spec));
  ASSERT_TRUE(child) << child.error();
  for (int i = 0; i < 200 && read_file(pid_file).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const DWORD pid = static_cast<DWORD>(std::atol(read_file(pid_file).c_str()));
  ASSERT_GT(pid, 0u) << "the agent did not start its own child";
  child->kill_tree();
  auto status = child->wait(std::chrono::seconds(10));
  ASSERT_TRUE(status);
  EXPECT_NE(status->code, 0);
  EXPECT_TRUE(process_gone_within(pid, std::chrono::seconds(5)));
}

// A process that was not started here (an agent's helper) is ended by id with all it started,
// and nothing above it.
TEST(Win32Process, TreeKillByIdEndsWhatTheProcessStartedButNotItsParent) {
  TempDir dir;
  const fs::path middle_pid = dir.path() / "middle.pid", leaf_pid = dir.path() / "leaf.pid";
  write_file(dir.path() / "leaf.play", "sleep 60000\n");
  write_file(dir.path() / "middle.play", "spawn " + win32::path_text(leaf_pid) + " leaf.play\nsleep 60000\n");
  ProcessSpec spec;
  spec.program = place_fake_program(dir.path() / "agent.exe",
                                    "spawn " + win32::path_text(middle_pid) + " middle.play\nsleep 60000\n");
  auto agent = Child::spawn(std::move(spec));
  ASSERT_TRUE(agent) << agent.error();
  for (int i = 0; i < 200 && read_file(leaf_pid).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int middle = std::atoi(read_file(middle_pid).c_str()), leaf = std::atoi(read_file(leaf_pid).c_str());
  ASSERT_GT(middle, 0);
  ASSERT_GT(leaf, 0) << "the helper did not start its own child";
  kill_process_tree(middle);
  EXPECT_TRUE(process_gone_within(static_cast<DWORD>(middle), std::chrono::seconds(5)));
  EXPECT_TRUE(process_gone_within(static_cast<DWORD>(leaf), std::chrono::seconds(5)));
  EXPECT_FALSE(agent->exit_status());
  agent->kill_tree();
  EXPECT_TRUE(agent->wait(std::chrono::seconds(10)));
}

TEST(Win32Process, CmdProgramsGetEveryArgumentBackUnchanged) {
  TempDir dir;
  fs::path args_file = dir.path() / "args.bin";
  fs::path real = place_fake_program(dir.path() / "real.exe", "args " + win32::path_text(args_file) + "\n");
  // An agent installed by npm is a .cmd shim that hands its arguments on with %*.
  write_file(dir.path() / "agent.cmd", "@\"" + win32::path_text(real) + "\" %*\r\n");
  const std::vector<std::string> args = {
      "plain", "two words", "a&b|c>d<e", "x & echo injected", "end\\", "^caret", "(paren)",
      "!bang!", "김선생의 자료", "", "semi;colon,comma=eq"};
  ProcessSpec spec;
  spec.program = dir.path() / "agent.cmd";
  spec.args = args;
  auto run = run_capture(std::move(spec), std::chrono::seconds(30));
  ASSERT_TRUE(run) << run.error();
  ASSERT_EQ(run->status.code, 0) << run->out << run->err;
  EXPECT_EQ(split_nul(read_file(args_file)), args);
  EXPECT_EQ(run->out.find("injected"), std::string::npos);
}

TEST(Win32Process, CmdProgramsRefuseWhatCmdWouldExpandOrLetOut) {
  TempDir dir;
  write_file(dir.path() / "agent.cmd", "@echo ran\r\n");
  for (const char* arg : {"first\r\necho injected", "tail\n", "%PATH%", "100%",
                          "say \"hi\" & echo injected"}) {
    ProcessSpec spec;
    spec.program = dir.path() / "agent.cmd";
    spec.args = {arg};
    auto child = Child::spawn(std::move(spec));
    ASSERT_FALSE(child) << arg;
    EXPECT_EQ(child.error(), "배치 파일에는 줄바꿈·따옴표·% 가 든 인자를 넘길 수 없습니다");
  }
}

TEST(Win32Process, BareNamesAreFoundWithTheirWindowsExtension) {
  TempDir dir;
  place_fake_program(dir.path() / "claude.exe", "out 안녕하세요\r\nexit 3\n");
  EnvList env = environment();
  env_set(env, "Path", win32::path_text(dir.path()));  // Windows spells it "Path"
  ProcessSpec spec;
  spec.program = "claude";
  spec.env = env;
  auto run = run_capture(std::move(spec), std::chrono::seconds(30));
  ASSERT_TRUE(run) << run.error();
  EXPECT_EQ(run->status.code, 3);
  EXPECT_EQ(run->out, "안녕하세요\n");
}

TEST(Win32Environment, NamesIgnoreCaseAndValuesKeepKorean) {
  testing::ScopedEnv korean("VELLUMAR_TEST_NAME", "김선생");
  EXPECT_EQ(get_env("vellumar_test_name"), "김선생");
  EnvList env = {{"Path", "C:\\a"}};
  env_set(env, "PATH", "C:\\b");
  ASSERT_EQ(env.size(), 1u);
  EXPECT_EQ(env_get(env, "path"), "C:\\b");
}

TEST(Win32Credentials, RoundTripUnderTheProgramsTargetName) {
  const std::string target = "VELLUMAR/test-" + std::to_string(GetCurrentProcessId());
  const std::string blob = "열쇠 \x01\x02 key";
  ASSERT_TRUE(credential_write(target, "VELLUMAR", blob));
  auto back = credential_read(target);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, blob);
  ASSERT_TRUE(credential_write(target, "VELLUMAR", "replaced"));
  EXPECT_EQ(credential_read(target).value_or(""), "replaced");
  EXPECT_TRUE(credential_delete(target));
  EXPECT_EQ(credential_read(target).error(), kCredentialNotFound);
  EXPECT_EQ(credential_delete(target).error(), kCredentialNotFound);
}

TEST(Win32Rename, AFolderHeldOpenIsABusyRefusal) {
  TempDir dir;
  fs::create_directories(dir.path() / "tool");
  write_file(dir.path() / "tool" / "server.js", "x");
  HANDLE held = CreateFileW((dir.path() / "tool").c_str(), GENERIC_READ, 0, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  std::error_code ec = rename_path(dir.path() / "tool", dir.path() / "tool.old");
  CloseHandle(held);
  if (!ec) GTEST_SKIP() << "Wine lets a folder that is held open be renamed";
  EXPECT_TRUE(is_busy_rename_error(ec)) << ec.value() << " " << ec.message();
  EXPECT_FALSE(rename_path(dir.path() / "tool", dir.path() / "tool.old"));
}

TEST(Win32Rename, SharingViolationAndAccessDeniedAreBusyOthersAreNot) {
  struct Case {
    int code;
    bool busy;
  };
  for (Case c : {Case{ERROR_SHARING_VIOLATION, true}, Case{ERROR_ACCESS_DENIED, true},
                 Case{ERROR_FILE_NOT_FOUND, false}, Case{ERROR_DISK_FULL, false}})
    EXPECT_EQ(is_busy_rename_error(std::error_code(c.code, std::system_category())), c.busy)
        << c.code;
}

}  // namespace
}  // namespace vellumar::platform
