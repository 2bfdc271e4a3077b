#pragma once
// Whether a process the test started (or its grandchild) still runs.

namespace vellumar::testing {

// True when the process no longer runs; an orphan left as a zombie counts as gone.
bool process_gone(int pid);

}  // namespace vellumar::testing
