#pragma once
// Whose folders a command works on.
#include "cli/cli_args.h"
#include "core/workspace/known_dirs.h"
#include "platform/result.h"

namespace vellumar::cli {

// `--profile` stands in for the home folder (with AppData\Roaming and AppData\Local under it,
// the environment unread); otherwise the signed-in user's folders.
[[nodiscard]] Result<workspace::KnownDirs> resolve_user_dirs(const CliArgs& args);

// For commands that change a user's files: exactly one of `--profile` and `--real` must say
// where; then `resolve_user_dirs`.
[[nodiscard]] Result<workspace::KnownDirs> require_target(const CliArgs& args);

}  // namespace vellumar::cli
