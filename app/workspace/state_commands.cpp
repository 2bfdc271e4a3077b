#include "app/workspace/state_commands.h"

#include "app/shell/body_helpers.h"
#include "app/workspace/command_args.h"
#include "core/board/academic_todos.h"
#include "core/board/day_view.h"
#include "core/school/academic.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::app {

namespace {
constexpr ArgSpec kStateArgs[] = {{"from", ArgType::OptText}, {"to", ArgType::OptText}};
}  // namespace

Result<Json> state(const Json& args, CommandContext&) {
  TRY(check_args("state", kStateArgs, args));
  const auto today = school::local_today();
  // Runs before the folders are checked: even a refused call keeps the board current.
  board::academic_todos_close_past(workspace::data_dir(), today);
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  // The window's poll asks for the days it shows: the calendar caches may hold 100,000 events,
  // which would otherwise travel to the page every two seconds.
  std::optional<board::DayRange> shown;
  auto from = opt_text_arg(args, "from"), to = opt_text_arg(args, "to");
  if (from || to) shown = board::DayRange{from.value_or(""), to.value_or("9999-12-31")};
  return board::today_view_to_json(board::collect_today(dirs, today, shown));
}

}  // namespace vellumar::app
