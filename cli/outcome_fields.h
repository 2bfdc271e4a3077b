#pragma once
// How the install commands show one outcome.
#include <string_view>

#include "core/install/swap.h"

namespace vellumar::cli {

// "decision" for placed and kept, "hint" for in use, "error" for failed.
inline std::string_view outcome_text_key(install::OutcomeKind kind) {
  switch (kind) {
    case install::OutcomeKind::placed:
    case install::OutcomeKind::kept: return "decision";
    case install::OutcomeKind::in_use: return "hint";
    case install::OutcomeKind::failed: return "error";
  }
  return "error";
}

}  // namespace vellumar::cli
