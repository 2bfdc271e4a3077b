#pragma once
// The status board tab's picture of the day in one reply; it also closes academic todos whose
// day has passed.
#include "app/shell/command.h"

namespace vellumar::app {

// StateSnapshot: today, drive, sources, board, sessions, routines, school, ical, google.
[[nodiscard]] Result<Json> state(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app
