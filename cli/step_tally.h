#pragma once
#include <cstddef>
#include <vector>

#include "core/workspace/setup_step.h"

namespace vellumar::cli {

struct StepTally {
  std::size_t changed = 0;    // "ok"
  std::size_t unchanged = 0;  // everything but "ok" and "fail"
  std::size_t failed = 0;     // "fail"
};

StepTally tally_step_results(const std::vector<workspace::SetupStep>& steps);

}  // namespace vellumar::cli
