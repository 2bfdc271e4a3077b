// Kit installs killed inside a write, through the built console program: the teacher's folder
// stays the kit's, no file is left half written, and the next run completes the install and
// leaves nothing of the dead one behind.
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "core/registry/kit_files.h"
#include "core/workspace/work_folders.h"
#include "platform/process.h"
#include "testsupport/run_program.h"
#include "testsupport/stop_write.h"
#include "testsupport/temp_home.h"

namespace vellumar::cli {
namespace {
namespace fs = std::filesystem;
using testing::read_file;
using testing::run_program;
using testing::write_file;

class KitKillTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    set_env("VELLUMAR_PAYLOAD", (root() / "no-payload").string());
    fs::create_directories(payload() / "kits");
    fs::copy(fixtures() / "kits", payload() / "kits", fs::copy_options::recursive);
    write_file(payload() / "payload.json", "{\"built\": \"2026-12-31\", \"items\": {}}");
  }
  static fs::path fixtures() {
    return fs::path(VELLUMAR_TESTDATA) / ".." / ".." / "core" / "registry" / "testdata";
  }
  fs::path payload() const { return root() / "payload"; }
  fs::path profile() const { return root() / "profile"; }
  fs::path kit_root() const { return root() / "학교 자료"; }
  fs::path session() const { return kit_root() / "00 업무 세션"; }
  fs::path skills() const { return profile() / ".claude" / "skills"; }

  testing::ProgramRun install(const testing::StopAt* stop = nullptr) {
    testing::RunOptions options;
    if (stop) options.env = testing::stop_env(*stop);
    return run_program(VELLUMAR_CLI_PATH,
                       {"kit", "install", "--edition", "claude", "--root", kit_root().string(),
                        "--profile", profile().string(), "--from", payload().string()},
                       options);
  }

  // The work-session folder and the skills as files and their bytes.
  std::map<std::string, std::string> placed() const {
    std::map<std::string, std::string> out;
    for (const auto& [folder, tag] : {std::pair{session(), "kit/"}, std::pair{skills(), "skills/"}})
      for (const auto& rel : registry::list_files_sorted(folder))
        out[tag + rel.generic_string()] = read_file(folder / rel);
    return out;
  }
  std::vector<std::string> named_like(std::string_view part) const {
    return vellumar::testing::paths_named_like(root(), part);
  }
};

TEST_F(KitKillTest, AnInstallKilledInsideAWriteIsCompletedByTheNextRun) {
  ASSERT_EQ(install().code, 0);
  const auto whole = placed();
  const std::string note = read_file(session() / "공통" / "키트 판.txt");
  // An earlier kit release of 안내.txt, filled with this teacher's folder: the next install
  // replaces it.
  const std::string old_guide = registry::replace_all(read_file(fixtures() / "kit-old" / "공통" / "안내.txt"),
                                                      "{업무 세션 폴더}", session().string());
  struct Case {
    const char* what;
    bool first;             // into a folder that is not there yet
    testing::StopAt stop;
  } cases[] = {
      {"the first install, in the middle of a kit file", true, {.write = "00 업무 세션/CLAUDE.md"}},
      {"the first install, in the middle of a skill", true, {.write = "/.claude/skills/"}},
      {"an update of an earlier kit file", false, {.write = "00 업무 세션/공통/안내.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.first) {
      fs::remove_all(kit_root());
      fs::remove_all(skills());
    } else {
      write_file(session() / "공통" / "안내.txt", old_guide);
    }
    auto killed = install(&c.stop);
    ASSERT_EQ(killed.code, 128 + 9) << killed.out;
    // Every file under its own name is whole: the old one, or the kit's (the school document
    // as the kit has it, before the step after the kit fills it in).
    for (const auto& [name, bytes] : placed()) {
      if (name.find(".tmp-") != std::string::npos || name.find(".new-") != std::string::npos ||
          name.ends_with(std::string(workspace::kKitInstalling)))
        continue;
      const fs::path in_kit = payload() / "kits" / "kit" / "업무 세션" / name.substr(4);
      if (name == "kit/공통/안내.txt" && !c.first) EXPECT_EQ(bytes, old_guide) << name;
      else EXPECT_TRUE(bytes == whole.at(name) || (name.starts_with("kit/") && bytes == read_file(in_kit)))
          << name << " is half written";
    }
    EXPECT_FALSE(workspace::session_folder_foreign(kit_root())) << "the folder is still the kit's";

    auto next = install();
    ASSERT_EQ(next.code, 0) << next.out;
    EXPECT_EQ(placed(), whole);
    EXPECT_EQ(read_file(session() / "공통" / "키트 판.txt"), note);
    EXPECT_EQ(named_like(".tmp-"), std::vector<std::string>{});
    EXPECT_EQ(named_like(".new-"), std::vector<std::string>{});
    EXPECT_EQ(named_like(".lock"), std::vector<std::string>{});
  }
}

// While one install is placing files, its folder is the kit's for every other run: none takes
// it for the teacher's own.
TEST_F(KitKillTest, AFolderBeingPlacedIsTheKits) {
  const fs::path ready = root() / "stopped";
  const testing::StopAt stop{.write = "00 업무 세션/공통/안내.txt", .ready = ready};
  for (const auto& [name, value] : testing::stop_env(stop)) set_env(name, value);
  platform::ProcessSpec spec;
  spec.program = VELLUMAR_CLI_PATH;
  spec.args = {"kit", "install", "--edition", "claude", "--root", kit_root().string(),
               "--profile", profile().string(), "--from", payload().string()};
  auto placing = platform::Child::spawn(std::move(spec));
  for (const auto& [name, value] : testing::stop_env(stop)) set_env(name, std::nullopt);
  ASSERT_TRUE(placing) << placing.error();
  for (int i = 0; i < 3000 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(fs::exists(ready));
  EXPECT_FALSE(fs::is_empty(session()));
  EXPECT_FALSE(fs::exists(session() / "공통" / "키트 판.txt"));
  EXPECT_FALSE(workspace::session_folder_foreign(kit_root()));
  placing->kill_tree();
  (void)placing->wait();

  auto next = install();
  EXPECT_EQ(next.code, 0) << next.out;
  EXPECT_TRUE(fs::exists(session() / "공통" / "키트 판.txt"));
  EXPECT_FALSE(fs::exists(session() / std::string(workspace::kKitInstalling)));
  EXPECT_EQ(named_like(".tmp-"), std::vector<std::string>{});
}

}  // namespace
}  // namespace vellumar::cli
