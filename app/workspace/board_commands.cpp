#include "app/workspace/board_commands.h"

#include <array>
#include <limits>

#include <fmt/format.h>

#include "app/shell/body_helpers.h"
#include "app/workspace/command_args.h"
#include "core/board/brief_writer.h"
#include "core/board/day_view.h"
#include "core/school/academic.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::app {
namespace {

constexpr ArgSpec kApplyArgs[] = {{"cmd", ArgType::Object}};
constexpr ArgSpec kBriefArgs[] = {{"kind", ArgType::Text}};

constexpr std::array<std::string_view, 4> kWindowActions = {"resolve", "todo", "todoDone", "todoDel"};

std::string cmd_refusal(std::string_view cause) {
  return fmt::format("명령 board_apply 의 인자 cmd 를 읽지 못했습니다: {}", cause);
}

Result<void> read_text(const Json& value, const char* key, std::optional<std::string>& out) {
  auto it = value.find(key);
  if (it == value.end() || it->is_null()) return {};
  if (!it->is_string()) return fail(cmd_refusal(fmt::format("{} 에는 글이 와야 합니다", key)));
  out = it->get<std::string>();
  return {};
}

}  // namespace

Result<board::Cmd> decode_board_cmd(const Json& value) {
  if (!value.is_object()) return fail(cmd_refusal("묶음(객체)이 와야 합니다"));
  board::Cmd cmd;
  auto word = value.find("cmd");
  if (word == value.end() || word->is_null()) return fail(cmd_refusal("cmd 가 없습니다"));
  if (!word->is_string()) return fail(cmd_refusal("cmd 에는 글이 와야 합니다"));
  cmd.cmd = word->get<std::string>();

  if (auto id = value.find("id"); id != value.end() && !id->is_null()) {
    if (id->is_number_unsigned()) {
      auto v = id->get<std::uint64_t>();
      if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return fail(cmd_refusal("id 가 너무 큽니다"));
      cmd.id = static_cast<std::int64_t>(v);
    } else if (id->is_number_integer()) {
      cmd.id = id->get<std::int64_t>();
    } else {
      return fail(cmd_refusal("id 에는 정수가 와야 합니다"));
    }
  }
  if (auto done = value.find("done"); done != value.end() && !done->is_null()) {
    if (!done->is_boolean()) return fail(cmd_refusal("done 에는 참·거짓이 와야 합니다"));
    cmd.done = done->get<bool>();
  }
  TRY(read_text(value, "session", cmd.session));
  TRY(read_text(value, "status", cmd.status));
  TRY(read_text(value, "title", cmd.title));
  TRY(read_text(value, "task", cmd.task));
  TRY(read_text(value, "by", cmd.by));
  TRY(read_text(value, "text", cmd.text));
  TRY(read_text(value, "path", cmd.path));
  TRY(read_text(value, "kind", cmd.kind));
  TRY(read_text(value, "date", cmd.date));
  TRY(read_text(value, "time", cmd.time));
  TRY(read_text(value, "due", cmd.due));
  return cmd;
}

Result<Json> board_apply(const Json& args, CommandContext&) {
  TRY(check_args("board_apply", kApplyArgs, args));
  board::Cmd cmd = TRY(decode_board_cmd(args.at("cmd")));
  if (std::find(kWindowActions.begin(), kWindowActions.end(), cmd.cmd) == kWindowActions.end())
    return fail("화면에서는 할 수 없는 명령입니다: " + cmd.cmd);
  std::optional<std::int64_t> number = TRY(board::apply_board_action(workspace::data_dir(), cmd));
  return number ? Json(*number) : Json(nullptr);
}

Result<Json> brief_post(const Json& args, CommandContext&) {
  TRY(check_args("brief_post", kBriefArgs, args));
  std::optional<board::BriefLayout> layout = board::brief_layout(text_arg(args, "kind"));
  if (!layout) return fail("모르는 브리핑 종류");
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  board::TodayView view = board::collect_today(dirs, school::local_today());
  if (!view.drive || !view.sources) return fail("드라이브(내 드라이브)를 찾지 못했습니다");
  const std::string text = board::write_brief(layout->word, board::brief_input(view), view.today);

  board::Cmd cmd;
  cmd.cmd = "brief";
  cmd.kind = std::string(layout->word);
  cmd.title = std::string(layout->title);
  cmd.text = text;
  cmd.by = "VELLUMAR";
  std::optional<std::int64_t> number = TRY(board::apply_board_action(workspace::data_dir(), cmd));
  return Json(number.value_or(0));
}

}  // namespace vellumar::app
