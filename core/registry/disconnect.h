#pragma once
// Undoing what the set-up placed for the agents: the program's own server entries in every
// agent configuration, the agent files that carry its mark and, when asked, its tool folders.
#include <string>
#include <vector>

#include "core/registry/server_entries.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/setup_step.h"

namespace vellumar::registry {

// One row per thing done or found, all with the stage "disconnect", in the order made. Never
// fails as a whole: a failure is a row with the status "fail".
std::vector<workspace::SetupStep> disconnect_all(const workspace::KnownDirs& dirs, bool tools);

// The row of one entry's removal: "ok" only when the file was changed.
workspace::SetupStep removal_row(std::string what, const RegistryResult<PutResult>& removed);

}  // namespace vellumar::registry
