#include "platform/file_lock.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "testsupport/temp_home.h"

namespace vellumar::platform {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileLockTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  fs::path lock_file() const { return dir.path() / "x.json.lock"; }
  std::optional<FileLock> take() {
    auto taken = try_lock_file(lock_file());
    EXPECT_TRUE(taken) << taken.error();
    return taken ? std::move(*taken) : std::nullopt;
  }
};

TEST_F(FileLockTest, OneHolderAtATimeAndTheFileGoesWithTheLastRelease) {
  auto first = take();
  ASSERT_TRUE(first);
  EXPECT_TRUE(fs::exists(lock_file()));
  EXPECT_FALSE(take());  // busy: no second holder, not even in the same thread
  FileLock moved = std::move(*first);
  EXPECT_FALSE(first->held());
  EXPECT_TRUE(moved.held());
  moved.release();
  EXPECT_FALSE(moved.held());
  EXPECT_FALSE(fs::exists(lock_file()));
  auto again = take();
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->held());
}

TEST_F(FileLockTest, OpenFailuresAreTheSystemsText) {
  auto missing = try_lock_file(dir.path() / "no-folder" / "x.lock");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "No such file or directory");
}

// Whatever stands under the lock file's name, a try returns at once: a leftover of this user
// gives way to a fresh file (a link is never followed, a pipe never waited on), anything that
// may hold someone's data or belongs to another user is refused and left as it is.
TEST_F(FileLockTest, OnlyARegularFileOfThisUserServes) {
  const fs::path elsewhere = dir.path() / "elsewhere";
  struct Case {
    const char* what;
    std::function<bool(const fs::path&)> plant;  // false: cannot be made here
    std::string refusal;  // empty: the lock is taken
  } cases[] = {
      {"named pipe", [](const fs::path& p) { return ::mkfifo(p.c_str(), 0600) == 0; }, ""},
      {"link to a missing file", [&](const fs::path& p) { fs::create_symlink(elsewhere, p); return true; }, ""},
      {"link to a folder",
       [&](const fs::path& p) {
         fs::create_directory(elsewhere);
         fs::create_directory_symlink(elsewhere, p);
         return true;
       },
       ""},
      {"empty folder", [](const fs::path& p) { return fs::create_directory(p); }, ""},
      {"folder with a file",
       [](const fs::path& p) {
         fs::create_directory(p);
         std::FILE* f = std::fopen((p / "keep.txt").c_str(), "w");
         return f && std::fclose(f) == 0;
       },
       "잠금 파일 「x.json.lock」 자리에 내용이 든 폴더가 있어 잠그지 못합니다. 그 폴더를 옮긴 뒤 다시 해 주세요."},
      {"another user's file",
       [](const fs::path& p) {
         std::FILE* f = std::fopen(p.c_str(), "w");
         std::fclose(f);
         // Only root can give a file away.
         return ::geteuid() == 0 && ::chown(p.c_str(), 65534, 65534) == 0;
       },
       "잠금 파일 「x.json.lock」 이 이 사용자의 것이 아니어서 쓰지 않습니다. 그것을 치운 뒤 다시 해 주세요."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(lock_file());
    fs::remove_all(elsewhere);
    if (!c.plant(lock_file())) continue;
    auto taken = try_lock_file(lock_file());
    if (c.refusal.empty()) {
      ASSERT_TRUE(taken) << taken.error();
      ASSERT_TRUE(*taken);
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock_file())));
      // Nothing was made where a link pointed; a linked folder stays as it was.
      EXPECT_FALSE(fs::is_regular_file(elsewhere));
      if (fs::is_directory(elsewhere)) EXPECT_TRUE(fs::is_empty(elsewhere));
    } else {
      ASSERT_FALSE(taken);
      EXPECT_EQ(taken.error(), c.refusal);
      EXPECT_TRUE(fs::exists(fs::symlink_status(lock_file())));
    }
  }
}

// Every holder removes the file on release while waiters may have it open already: a waiter
// that then gets the old, nameless file must not count as a holder beside the one on the new.
TEST_F(FileLockTest, ThreadsNeverHoldItTogetherWhileTheFileComesAndGoes) {
  std::atomic<int> inside{0}, overlaps{0}, rounds{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 200;) {
        auto taken = try_lock_file(lock_file());
        if (!taken || !*taken) continue;
        if (++inside > 1) ++overlaps;
        std::this_thread::yield();
        --inside;
        (*taken)->release();
        ++rounds;
        ++i;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(overlaps.load(), 0);
  EXPECT_EQ(rounds.load(), 1600);
  EXPECT_FALSE(fs::exists(lock_file()));
}

// The holder is killed while a program it started (a tool server, an agent) runs on: the lock
// goes with the holder, since the program never got the open lock file.
TEST_F(FileLockTest, AKilledHoldersLockIsFreeAtOnceThoughItsChildRunsOn) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto taken = try_lock_file(lock_file());
    if (!taken || !*taken) ::_exit(1);
    ProcessSpec spec;
    spec.program = "/bin/sleep";
    spec.args = {"30"};
    spec.stdout_mode = Stdio::Null;
    spec.stderr_mode = Stdio::Null;
    auto child = Child::spawn(std::move(spec));
    if (!child) ::_exit(1);
    int pid = child->pid();
    (void)!::write(ready[1], &pid, sizeof pid);
    for (;;) ::pause();
  }
  int grandchild = 0;
  ASSERT_EQ(::read(ready[0], &grandchild, sizeof grandchild), static_cast<ssize_t>(sizeof grandchild));
  EXPECT_FALSE(take());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  EXPECT_TRUE(take());
  kill_process_tree(grandchild);
}

TEST_F(FileLockTest, OwnershipIsTheSignedInUsers) {
  EXPECT_TRUE(owned_by_current_user(dir.path()));
  EXPECT_FALSE(owned_by_current_user(dir.path() / "missing"));
}

}  // namespace
}  // namespace vellumar::platform
