#pragma once
// The blocking part of the quick start, for callers that choose their own switches and limit.
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/command.h"
#include "core/install/manifest.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/setup_step.h"

namespace vellumar::app {

inline constexpr int kQuickSignInLimit = 300;

struct QuickStartRun {
  workspace::KnownDirs dirs;
  std::string email;  // trimmed
  const install::Manifest* manifest = nullptr;
  int limit_seconds = kQuickSignInLimit;
  bool install_prereqs = true;
  bool sign_in = true;
};


// Sends every row as "quick-step" when it is made; gives the rows kept (no "wait" rows).
std::vector<workspace::SetupStep> run_quick_start(const QuickStartRun& run, CommandContext& ctx);

}  // namespace vellumar::app
