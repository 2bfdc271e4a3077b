#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/board/day_view.h"
#include "core/school/academic.h"

namespace vellumar::cli {

// The day's dashboard record, always as JSON.
CommandReply cmd_state(const CliArgs& args) {
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return reply_fail(dirs.error());
  return reply_ok(
      json_pretty(board::today_view_to_json(board::collect_today(*dirs, school::local_today()))));
}

}  // namespace vellumar::cli
