#pragma once
// The status board's window commands: the teacher's own todos and handled needs, and the brief
// card's morning, deadline and next-week briefs.
#include "app/shell/command.h"
#include "core/board/board_action.h"

namespace vellumar::app {

// The `cmd` object as a board command: exact keys, unknown keys ignored, null as absent; a
// member of another type, or `id` outside the signed 64-bit range, is refused.
[[nodiscard]] Result<board::Cmd> decode_board_cmd(const Json& value);

// cmd (object) -> the item's number or null; only todo, todoDone, todoDel and resolve pass.
[[nodiscard]] Result<Json> board_apply(const Json& args, CommandContext& ctx);
// kind (text) -> the posted brief's number.
[[nodiscard]] Result<Json> brief_post(const Json& args, CommandContext& ctx);

}  // namespace vellumar::app
