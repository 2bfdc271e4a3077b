#include "cli/step_tally.h"

namespace vellumar::cli {

StepTally tally_step_results(const std::vector<workspace::SetupStep>& steps) {
  StepTally tally;
  for (const auto& step : steps) {
    if (step.status == "ok") ++tally.changed;
    else if (step.status == "fail") ++tally.failed;
    else ++tally.unchanged;
  }
  return tally;
}

}  // namespace vellumar::cli
