#pragma once
// Progress rows of long operations, printed as they are reported (text mode only).
#include <string>
#include <vector>

#include "core/workspace/setup_step.h"

namespace vellumar::cli {

// The line of a set-up row: mark, stage in 8 columns, what in 30 columns, text.
std::string setup_step_line(const workspace::SetupStep& step);
// The line of a quick-start row: the same with what in 24 columns and a mark for "wait".
std::string start_step_line(const workspace::SetupStep& step);

// Write the row's line to standard output at once; nothing with `json`.
void print_setup_step(bool json, const workspace::SetupStep& step);
void print_start_step(bool json, const workspace::SetupStep& step);

// The rows as a JSON array of {stage, what, status, text}, pretty-printed.
std::string step_list_json(const std::vector<workspace::SetupStep>& steps);

}  // namespace vellumar::cli
