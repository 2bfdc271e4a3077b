#include "core/workspace/file_lock.h"

#include <algorithm>
#include <chrono>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::names_in;
using testing::read_file;
using testing::write_file;

class FileLockTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path shared() const { return dir.path() / "shared" / "notes.txt"; }
  void SetUp() override { fs::create_directories(shared().parent_path()); }
};

// A writer killed while it holds the lock in the middle of its write, then 24 writers at once,
// each its own process: none waits on the dead one, none is inside together with another, every
// line lands, and neither the dead writer's temporary file nor a lock file is left. The dead
// writer's lock file is made to look fresh for an hour: a lock that a dead holder keeps until
// its file grows old would leave every writer to give up, however fast the machine.
TEST_F(FileLockTest, WritersAtOnceAfterOneKilledMidWrite) {
  const fs::path ready = dir.path() / "ready";
  platform::ProcessSpec spec;
  spec.program = VELLUMAR_LOCK_WRITER;
  spec.args = {"hold", shared().string(), ready.string()};
  auto holder = platform::Child::spawn(std::move(spec));
  ASSERT_TRUE(holder) << holder.error();
  for (int i = 0; i < 1000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(fs::exists(ready));
  ASSERT_EQ(names_in(shared().parent_path()).size(), 2u);  // the lock and the half temporary
  holder->kill_tree();
  (void)holder->wait();
  const fs::path lock = lock_path_of(shared());
  ASSERT_TRUE(fs::exists(lock));
  fs::last_write_time(lock, fs::file_time_type::clock::now() + 1h);

  constexpr int kWriters = 24;
  std::vector<testing::ParallelRun> runs;
  for (int w = 0; w < kWriters; ++w) runs.push_back({{"add", shared().string(), fmt::format("w{}", w)}, ""});
  auto results = testing::run_at_once(VELLUMAR_LOCK_WRITER, runs);
  for (const auto& r : results) EXPECT_EQ(r.code, 0) << r.err;

  std::istringstream lines(read_file(shared()));
  std::set<std::string> words;
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) words.insert(line);
  EXPECT_EQ(count, kWriters);
  EXPECT_EQ(words.size(), std::size_t{kWriters});
  EXPECT_EQ(names_in(shared().parent_path()), std::vector<std::string>{"notes.txt"});
}

TEST_F(FileLockTest, LeftoversOfKilledRunsAreClearedUnderTheLock) {
  const fs::path folder = shared().parent_path();
  const std::vector<std::string> left = {"notes.txt.tmp-123-4", "notes.txt.tmp-vellumar",
                                         "notes.txt.tmp-vellumar-17", "notes.txt.99.tmp"};
  for (const auto& name : left) write_file(folder / name, "half");
  write_file(folder / "notes.txt.new-5-6" / "sub" / "a.txt", "staged");
  // Not temporaries of ours: kept, and a link is never taken for one.
  const std::vector<std::string> kept = {"notes.txt",
                                         "notes.txt.bak-vellumar-20250101-000000",
                                         "notes.txt.bad-20250101-000000",
                                         "notes.txt.tmp",
                                         "notes.txt.tmp-abc-1",
                                         "notes.txt.tmp-12",
                                         "notes.txt.tmp.123.456",
                                         "notes.txt.tmp-vellumar-x",
                                         "notes.txt.new",
                                         "notes.txtx.tmp-1-2",
                                         "other.txt.tmp-1-2"};
  for (const auto& name : kept) write_file(folder / name, "mine");
  write_file(dir.path() / "target", "keep");
  fs::create_symlink(dir.path() / "target", folder / "notes.txt.tmp-1-9");

  {
    auto held = lock_file(shared());
    ASSERT_TRUE(held) << held.error();
    EXPECT_TRUE(fs::exists(folder / "notes.txt.lock"));
    std::vector<std::string> expected = kept;
    expected.push_back("notes.txt.lock");
    expected.push_back("notes.txt.tmp-1-9");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder), expected);
  }
  EXPECT_FALSE(fs::exists(folder / "notes.txt.lock"));
  EXPECT_EQ(read_file(dir.path() / "target"), "keep");
}

TEST_F(FileLockTest, LockFilesBesideOtherProgramsFilesHaveOurOwnName) {
  write_file(dir.path() / ".claude.json.lock", "the agent's own");
  auto held = lock_file(dir.path() / ".claude.json", {.suffix = kForeignLockSuffix});
  ASSERT_TRUE(held) << held.error();
  EXPECT_EQ(held->path(), dir.path() / ".claude.json.lock-vellumar");
  held->release();
  EXPECT_EQ(read_file(dir.path() / ".claude.json.lock"), "the agent's own");
  EXPECT_FALSE(fs::exists(dir.path() / ".claude.json.lock-vellumar"));

  auto missing = lock_file(dir.path() / "no-folder" / "x.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// A folder left under the lock file's name: an empty one gives way to the lock at once, one that
// holds something is named in the refusal (not the busy text of a lock that stays taken) and
// kept as it is.
TEST_F(FileLockTest, AFolderAtTheLockFileIsClearedOrNamed) {
  const fs::path lock = lock_path_of(shared());
  fs::create_directory(lock);
  {
    auto held = lock_file(shared());
    ASSERT_TRUE(held) << held.error();
    EXPECT_TRUE(fs::is_regular_file(lock));
  }
  fs::create_directory(lock);
  write_file(lock / "keep.txt", "keep");
  auto refused = replace_file_locked(shared(), "new");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "잠금 파일 「notes.txt.lock」 자리에 내용이 든 폴더가 있어 잠그지 못합니다. 그 폴더를 옮긴 뒤 다시 해 주세요.");
  EXPECT_EQ(read_file(lock / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(shared()));
}

}  // namespace
}  // namespace vellumar::workspace
