#include "core/workspace/leftovers.h"

#include <chrono>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/process.h"
#include "platform/this_process.h"
#include "testsupport/temp_home.h"

namespace vellumar::workspace {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::names_in;
using testing::write_file;

TEST(Leftovers, TheRunIsReadFromTheName) {
  struct Case {
    const char* name;
    std::optional<long> pid;
  } cases[] = {
      {"a.zip.tmp-123-4", 123},
      {"붙이는 중.tmp-9-1", 9},
      {"a.tmp-123", std::nullopt},
      {"a.tmp-x-1", std::nullopt},
      {"a.tmp-1-2b", std::nullopt},
      {".tmp-1-2", std::nullopt},
      {"a.tmp", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(temporary_run_pid(c.name), c.pid) << c.name;
  EXPECT_EQ(temporary_run_pid("setup.exe.part-77-1", ".part"), 77);
  EXPECT_EQ(temporary_run_pid("setup.exe.part-77-1"), std::nullopt);
}

// Only what runs that have ended left goes: a live run's temporary, this process's own and
// everything not named as a temporary stay.
TEST(Leftovers, OnlyTheLeftoversOfEndedRunsGo) {
  testing::TempDir dir;
  platform::ProcessSpec quick;
  quick.program = VELLUMAR_LOCK_WRITER;  // without its words it ends at once
  auto ended = platform::Child::spawn(std::move(quick));
  ASSERT_TRUE(ended) << ended.error();
  const int dead = ended->pid();
  (void)ended->wait();
  const fs::path ready = dir.path() / "ready";
  platform::ProcessSpec hold;
  hold.program = VELLUMAR_LOCK_WRITER;
  hold.args = {"hold", (dir.path() / "held" / "x").string(), ready.string()};
  fs::create_directories(dir.path() / "held");
  auto live = platform::Child::spawn(std::move(hold));
  ASSERT_TRUE(live) << live.error();
  for (int i = 0; i < 1000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(10ms);

  const fs::path folder = dir.path() / "folder";
  const std::string self = std::to_string(platform::this_process_id());
  write_file(folder / fmt::format("a.tmp-{}-1", dead), "half");
  write_file(folder / fmt::format("b.tmp-{}-2", dead) / "inner", "half");
  write_file(folder / fmt::format("c.tmp-{}-1", live->pid()), "being written");
  write_file(folder / fmt::format("d.tmp-{}-1", self), "this process's own");
  write_file(folder / "e.txt", "the teacher's");
  remove_dead_leftovers(folder, [](std::string_view name) { return temporary_run_pid(name); });
  EXPECT_EQ(names_in(folder),
            (std::vector<std::string>{fmt::format("c.tmp-{}-1", live->pid()), fmt::format("d.tmp-{}-1", self),
                                      "e.txt"}));
  live->kill_tree();
  (void)live->wait();
}

}  // namespace
}  // namespace vellumar::workspace
