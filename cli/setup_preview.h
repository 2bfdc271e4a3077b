#pragma once
// What a set-up run with the same choices would change, worked out without writing anything.
#include <vector>

#include "cli/command_reply.h"
#include "core/install/manifest.h"
#include "core/install/setup_run.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/setup_step.h"

namespace vellumar::cli {

std::vector<workspace::SetupStep> setup_preview(const install::Manifest& manifest,
                                                const workspace::KnownDirs& dirs,
                                                const install::Options& options);

// The rows as the table of "미리 보기" (or as JSON); always code 0.
CommandReply setup_preview_reply(const install::Manifest& manifest, const workspace::KnownDirs& dirs,
                                 const install::Options& options, bool json);

}  // namespace vellumar::cli
