#include "app/workspace/profile_commands.h"

#include "app/shell/body_helpers.h"
#include "app/workspace/workspace_daily.h"
#include "core/workspace/profile.h"
#include "core/workspace/school_info.h"

namespace vellumar::app {
namespace ws = workspace;

Result<Json> me_get(const Json&, CommandContext&) {
  ws::KnownDirs dirs = TRY(require_user_dirs());
  Json out = Json::object();
  out["me"] = ws::me_to_json(ws::profile_load(dirs.roaming));
  Json duties = Json::array();
  for (std::string_view d : kDutyNames) duties.push_back(std::string(d));
  out["duties"] = std::move(duties);
  return out;
}

Result<Json> me_save(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"me", ArgType::Object}};
  TRY(check_args("me_save", keys, args));
  auto given = ws::me_from_json(args["me"]);
  if (!given) return fail("명령 me_save 의 인자 me 를 읽지 못했습니다: 프로필 기록의 꼴이 다릅니다");
  ws::KnownDirs dirs = TRY(require_user_dirs());
  // The settings pane sends no account and keeps the stored one; the first-run wizard asks for it,
  // and what the teacher typed there is saved.
  const bool with_account = args["me"].contains("account");
  ws::Me me = TRY(ws::profile_update(dirs.roaming, [&](ws::Me& stored) {
    stored.name = std::move(given->name);
    stored.position = std::move(given->position);
    stored.duties = std::move(given->duties);
    stored.duty_file = std::move(given->duty_file);
    if (with_account) stored.account = std::move(given->account);
  }));
  auto filled = TRY(ws::school_info_write(me, ws::school_load(dirs.roaming)));
  Json out = Json::array();
  for (auto& label : filled) out.push_back(std::move(label));
  return out;
}

CommandTable profile_commands() {
  return {{"me_get", CommandMode::Task, me_get}, {"me_save", CommandMode::Task, me_save}};
}

}  // namespace vellumar::app
