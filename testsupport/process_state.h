#pragma once
// Whether a process the test started (or its grandchild) still runs.

#include <filesystem>
#include <vector>

namespace vellumar::testing {

// True when the process no longer runs; an orphan left as a zombie counts as gone.
bool process_gone(int pid);

// The process ids written to `files`, once each holds one (a bounded number of short naps);
// 0 for a file that got none.
std::vector<int> wait_for_pids(const std::vector<std::filesystem::path>& files);

// Naps (a bounded number of times) until every one of `pids` has ended; true once all have.
// Those still running then are killed, so that a failed test leaves nothing behind.
bool all_gone(const std::vector<int>& pids);

}  // namespace vellumar::testing
