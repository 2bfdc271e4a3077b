// Backups and restores killed in the middle, as their own processes: every live file stays whole
// (its old bytes or, once placed, the zip's), and the next run removes what the dead one left.
#include <signal.h>

#include <chrono>
#include <map>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/setup/test_context.h"
#include "core/workspace/profile.h"
#include "platform/process.h"
#include "testsupport/run_program.h"
#include "testsupport/stop_write.h"

namespace vellumar::app::testing {
namespace {

namespace fs = std::filesystem;
using vellumar::testing::read_file;

class BackupKillTest : public SetupCommandTest {
 protected:
  void SetUp() override {
    SetupCommandTest::SetUp();
    workspace::Me me;
    me.kit_root = (root() / "학교 자료").string();
    ASSERT_TRUE(workspace::profile_save(roaming(), me));
    fs::create_directories(home() / "Desktop");
  }
  fs::path session() const { return root() / "학교 자료" / "00 업무 세션"; }

  vellumar::testing::ProgramRun run(const std::vector<std::string>& args,
                                    const vellumar::testing::StopAt* stop = nullptr) {
    vellumar::testing::RunOptions options;
    if (stop) options.env = vellumar::testing::stop_env(*stop);
    return vellumar::testing::run_program(VELLUMAR_SETUP_COMMAND, args, options);
  }

  fs::path make_zip(const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto path = root() / "backup.zip";
    write_test_zip(path, entries);
    return path;
  }

  std::vector<std::string> named_like(std::string_view part) const {
    return vellumar::testing::paths_named_like(root(), part);
  }
};

TEST_F(BackupKillTest, AKilledRestoreLeavesEveryLiveFileWholeAndTheNextRunClearsItsLeftovers) {
  const fs::path settings = roaming() / "VELLUMAR" / "settings.json";
  const fs::path board = data() / "board.json";
  const fs::path memo = session() / "공통" / "메모.md";
  const std::map<fs::path, std::pair<std::string, std::string>> files = {
      // live bytes, the zip's bytes
      {settings, {read_file(settings),
                  Json{{"profile", {{"name", "백업"}, {"kit_root", (root() / "학교 자료").string()}}}}.dump()}},
      {board, {std::string(200031, 'b'), std::string(300000, 'n')}},
      {memo, {"teacher's memo", "memo from the backup"}},
  };
  const fs::path zip = make_zip({{"VELLUMAR 설정/settings.json", files.at(settings).second},
                                 {"VELLUMAR DB/board.json", files.at(board).second},
                                 {"업무 세션/공통/메모.md", files.at(memo).second}});
  struct Case {
    const char* what;
    vellumar::testing::StopAt stop;
    bool all_live;  // every live file still holds its old bytes
  } cases[] = {
      {"inside the unpacking of the board", {.write = "board.json"}, true},
      {"between two files taking their places", {.rename = "/data/board.json$"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [file, bytes] : files) write(file, bytes.first);
    auto killed = run({"backup_restore", zip.string()}, &c.stop);
    ASSERT_EQ(killed.code, 128 + 9) << killed.out;
    for (const auto& [file, bytes] : files) {
      const std::string now = read_file(file);
      if (c.all_live) EXPECT_EQ(now, bytes.first) << file;
      else EXPECT_TRUE(now == bytes.first || now == bytes.second) << file << " is half written";
    }
    ASSERT_FALSE(named_like(".new-").empty()) << "the dead run's staging folder";

    auto next = run({"backup_restore", zip.string()});
    ASSERT_EQ(next.code, 0) << next.out;
    for (const auto& [file, bytes] : files) EXPECT_EQ(read_file(file), bytes.second) << file;
    EXPECT_EQ(named_like(".new-"), std::vector<std::string>{});
    EXPECT_EQ(named_like(".lock"), std::vector<std::string>{});
  }
}

// A restore stopped while it keeps a replaced file aside, and a second restore of the same zip
// started meanwhile (the program runs twice): the second waits for the first instead of taking
// the same backup names, and no original is replaced by a restored copy.
TEST_F(BackupKillTest, ASecondRestoreNeverTakesTheBackupNamesOfOneInProgress) {
  const fs::path board = data() / "board.json";
  write(board, "original board");
  const fs::path zip = make_zip({{"VELLUMAR DB/board.json", "restored board"}});
  const fs::path ready = root() / "stopped";
  for (const auto& [name, value] : vellumar::testing::stop_env({.rename = "board.json.bak-", .ready = ready}))
    set_env(name, value);
  platform::ProcessSpec spec;
  spec.program = VELLUMAR_SETUP_COMMAND;
  spec.args = {"backup_restore", zip.string()};
  // Both restores take their stamp in the same second, as restores started together do: they
  // would pick the same backup names.
  while (std::chrono::system_clock::now().time_since_epoch() % std::chrono::seconds(1) >
         std::chrono::milliseconds(100))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto first = platform::Child::spawn(std::move(spec));
  for (const auto& [name, value] : vellumar::testing::stop_env({})) set_env(name, std::nullopt);
  ASSERT_TRUE(first) << first.error();
  for (int i = 0; i < 3000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ready));

  auto second = run({"backup_restore", zip.string()});
  EXPECT_TRUE(second.code == 0 || second.out == "다른 창에서 백업을 가져오는 중입니다. 그 일이 끝난 뒤 다시 해 주세요.")
      << second.out;
  ::kill(first->pid(), SIGCONT);
  auto done = first->wait();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->code, 0) << first->take_stdout();
  EXPECT_EQ(read_file(board), "restored board");
  int originals = 0;
  for (const std::string& name : vellumar::testing::names_in(data()))
    if (read_file(data() / name) == "original board") ++originals;
  EXPECT_EQ(originals, 1);
}

TEST_F(BackupKillTest, AKilledBackupLeavesNoHalfZipOnTheDesktopAfterTheNextOne) {
  write(data() / "board.json", std::string(100000, 'b'));
  const vellumar::testing::StopAt stop{.write = "VELLUMAR 백업"};
  auto killed = run({"backup_make"}, &stop);
  ASSERT_EQ(killed.code, 128 + 9) << killed.out;
  ASSERT_EQ(vellumar::testing::names_in(home() / "Desktop").size(), 1u);

  auto made = run({"backup_make"});
  ASSERT_EQ(made.code, 0) << made.out;
  const auto reply = Json::parse(made.out);
  EXPECT_EQ(vellumar::testing::names_in(home() / "Desktop"),
            std::vector<std::string>{fs::path(reply["path"].get<std::string>()).filename().string()});
}

}  // namespace
}  // namespace vellumar::app::testing
