#include "core/install/swap.h"

#include <functional>

#include <gtest/gtest.h>

#include "testsupport/temp_home.h"

namespace vellumar::install {
namespace {
namespace fs = std::filesystem;
using vellumar::testing::read_file;
using vellumar::testing::TempDir;
using vellumar::testing::write_file;

// Real renames, except where the test makes one fail; waits are recorded, not slept.
class ScriptedFs : public SwapFs {
 public:
  // Gives an error to fail this attempt, or none to let the real rename run.
  std::function<std::error_code(const fs::path&, const fs::path&)> fail_rename;
  std::vector<int> waits;
  int elapsed_ms = 0;

  std::error_code rename(const fs::path& from, const fs::path& to) override {
    if (fail_rename)
      if (auto ec = fail_rename(from, to)) return ec;
    return SwapFs::rename(from, to);
  }
  void sleep_for(std::chrono::milliseconds wait) override {
    waits.push_back(static_cast<int>(wait.count()));
    elapsed_ms += static_cast<int>(wait.count());
  }
  std::string now_stamp() override { return "20250301-093000"; }
};

const std::error_code kDenied = std::make_error_code(std::errc::permission_denied);
const std::error_code kBusy = std::make_error_code(std::errc::device_or_resource_busy);
const std::error_code kMissing = std::make_error_code(std::errc::no_such_file_or_directory);

fs::path plus(const fs::path& p, const char* s) {
  fs::path out = p;
  out += s;
  return out;
}

TEST(RenameRetry, ScheduleAndWhichErrorsAreWaitedOut) {
  struct Case {
    std::error_code error;
    int fail_times;  // attempts that fail before one succeeds
    std::vector<int> waits;
    bool ok;
  } cases[] = {
      {kDenied, 0, {}, true},
      {kDenied, 1, {150}, true},
      // Held open for 3 s: the seventh attempt, 4550 ms after the first, gets through.
      {kBusy, 6, {150, 300, 500, 800, 1200, 1600}, true},
      {kDenied, 8, {150, 300, 500, 800, 1200, 1600, 2000}, false},
      {kBusy, 99, {150, 300, 500, 800, 1200, 1600, 2000}, false},
      // Any other error comes back at once.
      {kMissing, 99, {}, false},
  };
  for (const auto& c : cases) {
    TempDir tmp;
    write_file(tmp.path() / "a/f", "1");
    ScriptedFs fs;
    int attempts = 0;
    fs.fail_rename = [&](const fs::path&, const fs::path&) {
      return ++attempts <= c.fail_times ? c.error : std::error_code();
    };
    std::error_code ec = rename_retry(tmp.path() / "a", tmp.path() / "b", fs);
    EXPECT_EQ(!ec, c.ok) << c.error.message() << " x" << c.fail_times;
    if (!c.ok) {
      EXPECT_EQ(ec, c.error);
    }
    EXPECT_EQ(fs.waits, c.waits) << c.error.message() << " x" << c.fail_times;
    EXPECT_EQ(fs::exists(tmp.path() / "b/f"), c.ok);
  }
  int total = 0;
  for (int w : kRenameWaitsMs) total += w;
  EXPECT_EQ(total, 6550);
}

TEST(RenameRetry, MissingSourceFailsAtOnceOnTheRealFileSystem) {
  TempDir tmp;
  ScriptedFs fs;
  std::error_code ec = rename_retry(tmp.path() / "none", tmp.path() / "b", fs);
  EXPECT_EQ(ec, kMissing);
  EXPECT_TRUE(fs.waits.empty());
}

class SwapIn : public ::testing::Test {
 protected:
  TempDir tmp;
  fs::path target = tmp.path() / "Programs" / "hwpx-mcp";
  fs::path fresh = plus(target, ".new");
  ScriptedFs fs;

  void SetUp() override { write_file(fresh / "v.txt", "new"); }
  void old_copy() { write_file(target / "v.txt", "old"); }
};

TEST_F(SwapIn, NoTargetMovesTheNewCopyInWithoutBackup) {
  auto out = swap_in(target, fresh, "설치됨", fs);
  EXPECT_EQ(out.kind, OutcomeKind::placed);
  EXPECT_EQ(out.text, "설치됨");
  EXPECT_EQ(read_file(target / "v.txt"), "new");
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(plus(target, ".bak-vellumar-20250301-093000")));
}

TEST_F(SwapIn, OldCopyIsKeptAsADatedBackup) {
  old_copy();
  write_file(plus(target, ".old") / "stale", "x");  // left over from an earlier failure
  auto out = swap_in(target, fresh, "업데이트됨(1.0.0 → 1.1.0)", fs);
  EXPECT_EQ(out.kind, OutcomeKind::placed);
  EXPECT_EQ(out.text, "업데이트됨(1.0.0 → 1.1.0)");
  EXPECT_EQ(read_file(target / "v.txt"), "new");
  EXPECT_EQ(read_file(plus(target, ".bak-vellumar-20250301-093000") / "v.txt"), "old");
  EXPECT_FALSE(fs::exists(plus(target, ".bak-vellumar-20250301-093000") / "stale"));
  EXPECT_FALSE(fs::exists(plus(target, ".old")));
}

TEST_F(SwapIn, FailedBackupRenameRemovesTheOldCopy) {
  old_copy();
  fs.fail_rename = [&](const fs::path& from, const fs::path&) {
    return from == plus(target, ".old") ? kDenied : std::error_code();
  };
  EXPECT_EQ(swap_in(target, fresh, "설치됨", fs).kind, OutcomeKind::placed);
  EXPECT_FALSE(fs::exists(plus(target, ".old")));
  EXPECT_EQ(read_file(target / "v.txt"), "new");
}

TEST_F(SwapIn, TargetInUseParksTheNewCopy) {
  old_copy();
  write_file(plus(target, ".pending") / "older", "x");
  fs.fail_rename = [&](const fs::path& from, const fs::path&) {
    return from == target ? kBusy : std::error_code();
  };
  auto out = swap_in(target, fresh, "설치됨", fs);
  EXPECT_EQ(out.kind, OutcomeKind::in_use);
  EXPECT_EQ(out.text, kBusyParked);
  EXPECT_EQ(fs.elapsed_ms, 6550);
  EXPECT_EQ(read_file(target / "v.txt"), "old");
  EXPECT_EQ(read_file(plus(target, ".pending") / "v.txt"), "new");
  EXPECT_FALSE(fs::exists(plus(target, ".pending") / "older"));
  EXPECT_FALSE(fs::exists(fresh));
}

TEST_F(SwapIn, ParkingThatFailsDropsTheNewCopy) {
  old_copy();
  fs.fail_rename = [&](const fs::path& from, const fs::path&) {
    return from == target || from == fresh ? kDenied : std::error_code();
  };
  auto out = swap_in(target, fresh, "설치됨", fs);
  EXPECT_EQ(out.kind, OutcomeKind::in_use);
  EXPECT_EQ(out.text, kBusyDropped);
  EXPECT_EQ(read_file(target / "v.txt"), "old");
  EXPECT_FALSE(fs::exists(fresh));
  EXPECT_FALSE(fs::exists(plus(target, ".pending")));
}

TEST_F(SwapIn, NewCopyThatCannotMoveInRestoresTheOld) {
  old_copy();
  fs.fail_rename = [&](const fs::path& from, const fs::path&) {
    return from == fresh ? kMissing : std::error_code();
  };
  auto out = swap_in(target, fresh, "설치됨", fs);
  EXPECT_EQ(out.kind, OutcomeKind::failed);
  EXPECT_EQ(out.text, "바꿔 끼우지 못했습니다: " + kMissing.message());
  EXPECT_EQ(read_file(target / "v.txt"), "old");
  EXPECT_FALSE(fs::exists(plus(target, ".old")));
  EXPECT_FALSE(fs::exists(fresh));
}

TEST(PendingSwap, TakesParkedCopiesAndParksAgainWhileInUse) {
  TempDir tmp;
  fs::path programs = tmp.path() / "Programs";
  write_file(programs / "hwpx-mcp" / "v.txt", "old");
  write_file(programs / "hwpx-mcp.pending" / "v.txt", "parked");
  write_file(programs / "law-mcp.pending" / "v.txt", "parked law");  // no old copy
  write_file(programs / "kakao-pc" / "v.txt", "old kakao");
  write_file(programs / "kakao-pc.pending" / "v.txt", "parked kakao");
  write_file(programs / "kakao-pc.new" / "stale", "x");
  write_file(programs / "vellumar-node.pending" / "v.txt", "runtime");  // not a catalogue tool
  write_file(programs / "docs-mcp.pending", "a file, not a folder");
  ScriptedFs fs;
  fs.fail_rename = [&](const fs::path& from, const fs::path&) {
    return from == programs / "kakao-pc" ? kBusy : std::error_code();
  };
  pending_swap(tmp.path(), fs);
  EXPECT_EQ(read_file(programs / "hwpx-mcp" / "v.txt"), "parked");
  EXPECT_EQ(read_file(programs / "hwpx-mcp.bak-vellumar-20250301-093000" / "v.txt"), "old");
  EXPECT_FALSE(fs::exists(programs / "hwpx-mcp.pending"));
  EXPECT_EQ(read_file(programs / "law-mcp" / "v.txt"), "parked law");
  EXPECT_EQ(read_file(programs / "kakao-pc" / "v.txt"), "old kakao");
  EXPECT_EQ(read_file(programs / "kakao-pc.pending" / "v.txt"), "parked kakao");
  EXPECT_FALSE(fs::exists(programs / "kakao-pc.new"));
  EXPECT_EQ(read_file(programs / "vellumar-node.pending" / "v.txt"), "runtime");
  EXPECT_EQ(read_file(programs / "docs-mcp.pending"), "a file, not a folder");
  EXPECT_FALSE(fs::exists(programs / "docs-mcp"));
}

}  // namespace
}  // namespace vellumar::install
