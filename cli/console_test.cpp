// The console program run as a child, as agents and teachers run it.
#include <gtest/gtest.h>

#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {

using testing::read_file;
using testing::run_program;

class ConsoleTest : public testing::TempHomeTest {
 protected:
  // The help names the tools folder of this PC, as `check` shows it.
  std::string help() const {
    std::string text = read_file(VELLUMAR_TESTDATA "/help.txt");
    const std::string mark = "{tools}";
    return text.replace(text.find(mark), mark.size(), (local() / "Programs").string());
  }
};

TEST_F(ConsoleTest, HelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
#ifdef _WIN32
  const std::string os = "windows";
#else
  const std::string os = "linux";
#endif
  const std::string about = "product: VELLUMAR\nversion: 2.1.5\nos: " + os + "\narch: x86_64\n";
  const Case cases[] = {
      {{}, help()},
      {{"help"}, help()},
      {{"--help"}, help()},
      {{"-h"}, help()},
      {{"--json"}, help()},
      {{"version"}, "2.1.5\n"},
      {{"--version"}, "2.1.5\n"},
      {{"-v"}, "2.1.5\n"},
      {{"--json", "-v"}, "2.1.5\n"},
      {{"about"}, about},
      {{"about", "--json"},
       "{\n  \"product\": \"VELLUMAR\",\n  \"version\": \"2.1.5\",\n  \"os\": \"" + os + "\",\n"
       "  \"arch\": \"x86_64\"\n}\n"},
  };
  for (const auto& c : cases) {
    auto run = run_program(VELLUMAR_CLI_PATH, c.args);
    std::string what = c.args.empty() ? "(no words)" : c.args[0];
    EXPECT_EQ(run.out, c.out) << what;
    EXPECT_EQ(run.err, "") << what;
    EXPECT_EQ(run.code, 0) << what;
  }
}

TEST_F(ConsoleTest, WrongWordsGiveTheMessageAndTheHelpWithCodeTwo) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"frobnicate"}, "모르는 명령입니다: frobnicate"},
      {{"Help"}, "모르는 명령입니다: Help"},
      {{"--json", "board"}, "모르는 명령입니다: board"},
      {{"status", "drive"}, "모르는 명령입니다: status"},
      {{"--"}, "모르는 명령입니다: --"},
      {{"교무"}, "모르는 명령입니다: 교무"},
      {{"about", "--profile"}, "--profile 뒤에 폴더가 없습니다"},
      {{"--target"}, "--target 뒤에 AI 이름이 없습니다"},
      {{"check", "--from"}, "--from 뒤에 꾸러미 폴더가 없습니다"},
  };
  for (const auto& c : cases) {
    auto run = run_program(VELLUMAR_CLI_PATH, c.args);
    EXPECT_EQ(run.out, c.message + "\n\n" + help()) << c.message;
    EXPECT_EQ(run.code, 2) << c.message;
  }
}

TEST_F(ConsoleTest, McpGoesToTheLauncherWithNothingOnStandardOutput) {
  auto run = run_program(VELLUMAR_CLI_PATH, {"mcp"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "mcp law | mcp remote <이름>\n");
  EXPECT_EQ(run.code, 2);
  // Only as the very first word.
  run = run_program(VELLUMAR_CLI_PATH, {"--json", "mcp"});
  EXPECT_EQ(run.out, "모르는 명령입니다: mcp\n\n" + help());
  EXPECT_EQ(run.code, 2);
}

}  // namespace
}  // namespace vellumar::cli
