#include "app/workspace/state_commands.h"

#include "app/shell/body_helpers.h"
#include "core/board/academic_todos.h"
#include "core/board/day_view.h"
#include "core/school/academic.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::app {

Result<Json> state(const Json&, CommandContext&) {
  const auto today = school::local_today();
  // Runs before the folders are checked: even a refused call keeps the board current.
  board::academic_todos_close_past(workspace::data_dir(), today);
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  return board::today_view_to_json(board::collect_today(dirs, today));
}

}  // namespace vellumar::app
