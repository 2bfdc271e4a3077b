// The configuration writer's backups where a Windows program holds its file open.
#include <windows.h>

#include <gtest/gtest.h>

#include "core/registry/write_config.h"
#include "testsupport/temp_home.h"

namespace vellumar::registry {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

std::vector<fs::path> backups_in(const fs::path& dir) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".bak-vellumar-") != std::string::npos) found.push_back(e.path());
  return found;
}

// The agent's program holds its file open while a change is written and writes through its
// handle afterwards. Share modes bind the file, not a name of it: a backup made as a second
// name could not be removed while the agent holds it, and would take what the agent writes.
// Whether the replace goes through or is refused, every backup left holds the bytes from
// before, and once the agent lets go the change goes through with a backup of its bytes.
TEST(WriteConfigWin32, ABackupHoldsTheOldBytesWhateverTheProgramHoldingTheFileDoes) {
  const WriteHooks stamp{[] { return std::string("20261231-010203"); }, {}};
  const ConfigEdit append = [](const std::string& t) -> RegistryResult<std::string> { return t + "1"; };
  struct Case {
    const char* holder;
    DWORD share;
  };
  const Case cases[] = {
      {"shared for reading and writing, as most programs open", FILE_SHARE_READ | FILE_SHARE_WRITE},
      {"shared for deleting as well", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.holder);
    testing::TempDir dir;
    const fs::path file = dir.path() / "설정" / "x.json";
    write_file(file, "0");
    BackupScope scope;
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, c.share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto first = write_config_file(file, append, stamp);
    DWORD written = 0;
    const bool agent_wrote = WriteFile(held, "agent", 5, &written, nullptr);
    CloseHandle(held);
    ASSERT_TRUE(agent_wrote);
    for (const fs::path& backup : backups_in(file.parent_path())) EXPECT_EQ(read_file(backup), "0") << backup;
    if (first) {
      EXPECT_EQ(read_file(file), "01");
      continue;
    }
    EXPECT_EQ(read_file(file), "agent");
    EXPECT_EQ(backups_in(file.parent_path()), std::vector<fs::path>{});
    // The refused change made no backup, so the next attempt of the operation makes its own.
    auto again = write_config_file(file, append, stamp);
    ASSERT_TRUE(again) << registry_error_text(again.error());
    ASSERT_TRUE(again->backup);
    EXPECT_EQ(read_file(*again->backup), "agent");
    EXPECT_EQ(read_file(file), "agent1");
  }
}

// Our own runs read the file before they queue on the lock, agents' programs now and then: a
// program that has the file open at the moment of the rename lets go soon after, and the
// change waits for it instead of failing. One that wrote through its handle makes the change
// start over from its bytes.
TEST(WriteConfigWin32, AReaderThatLetsGoSoonDelaysTheChangeButNeverStopsIt) {
  const WriteHooks stamp{[] { return std::string("20261231-010203"); }, {}};
  const ConfigEdit append = [](const std::string& t) -> RegistryResult<std::string> { return t + "1"; };
  for (const bool agent_writes : {false, true}) {
    SCOPED_TRACE(agent_writes ? "the holder writes before it lets go" : "the holder only reads");
    testing::TempDir dir;
    const fs::path file = dir.path() / "설정" / "x.json";
    write_file(file, "0");
    BackupScope scope;
    HANDLE held = INVALID_HANDLE_VALUE;
    std::vector<int> attempts;
    WriteHooks hooks = stamp;
    hooks.before_rename = [&](int attempt) {
      attempts.push_back(attempt);
      if (attempts.size() == 1) {
        held = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        DWORD written = 0;
        if (agent_writes) ASSERT_TRUE(WriteFile(held, "agent", 5, &written, nullptr));
      } else if (held != INVALID_HANDLE_VALUE) {
        CloseHandle(held);
        held = INVALID_HANDLE_VALUE;
      }
    };
    auto out = write_config_file(file, append, hooks);
    ASSERT_TRUE(out) << registry_error_text(out.error());
    ASSERT_TRUE(out->backup);
    if (agent_writes) {
      // The write was found before the second try: a new pass from the agent's bytes.
      EXPECT_EQ(attempts, (std::vector<int>{0, 0}));
      EXPECT_EQ(read_file(file), "agent1");
      EXPECT_EQ(read_file(*out->backup), "agent");
    } else {
      EXPECT_EQ(attempts, (std::vector<int>{0, 1}));
      EXPECT_EQ(read_file(file), "01");
      EXPECT_EQ(read_file(*out->backup), "0");
    }
    // A second name made before the holder wrote through its handle follows the file it
    // names and cannot go while that is held: it holds the bytes before the change as well.
    for (const fs::path& backup : backups_in(file.parent_path()))
      EXPECT_EQ(read_file(backup), agent_writes ? "agent" : "0") << backup;
  }
}

}  // namespace
}  // namespace vellumar::registry
