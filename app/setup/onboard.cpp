// The first-run guide's record, its end, and the work-folder choice.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/install/manifest.h"
#include "core/registry/kit_folder_status.h"
#include "core/workspace/config_target.h"
#include "core/workspace/profile.h"
#include "core/workspace/settings.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/work_folders.h"

namespace vellumar::app {
namespace {

constexpr const char* kDuties[] = {"교무", "연구", "학년부",   "담임",        "정보", "방과후",
                                   "돌봄", "생활인권", "과학", "체육",        "보건", "특수",
                                   "진로", "독서·도서관", "안전", "늘봄"};

// The payload folder only when its list reads; an unreadable list counts as none here.
std::optional<std::filesystem::path> readable_payload() {
  auto folder = install::payload_dir();
  if (!folder || !install::payload_manifest(*folder)) return std::nullopt;
  return folder;
}

Result<Json> folder_json(const std::optional<std::filesystem::path>& payload,
                         const workspace::KnownDirs& dirs, const std::filesystem::path& root) {
  return json_from_core(registry::folder_status_json(registry::folder_status(payload, dirs, root)));
}

Result<Json> onboard_get(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  const auto me = workspace::profile_load(dirs.roaming);
  const auto payload = readable_payload();
  const auto drive = workspace::drive_root(dirs.home);
  const auto settings = workspace::settings_read(dirs.roaming);

  Json reply;
  auto done = settings.find("onboarded");
  reply["done"] = done != settings.end() && done->is_boolean() && done->get<bool>();
  reply["drive"] = drive ? TRY(path_json(*drive)) : Json(nullptr);
  reply["driveFolder"] = drive ? TRY(folder_json(payload, dirs, *drive / "VELLUMAR")) : Json(nullptr);
  reply["kitRoot"] = workspace::trim_unicode(me.kit_root).empty() ? Json(nullptr) : Json(me.kit_root);
  reply["defaultRoot"] = TRY(path_json(workspace::kit_root_resolve(dirs)));
  Json ais = Json::array();
  for (auto target : workspace::kConfigTargets) {
    Json row;
    row["id"] = workspace::target_setup_word(target);
    row["label"] = workspace::target_label(target);
    row["present"] = workspace::agent_present(target, dirs);
    ais.push_back(std::move(row));
  }
  reply["ais"] = std::move(ais);
  reply["payload"] = payload.has_value();
  auto school = workspace::school_load(dirs.roaming);
  reply["school"] = school ? workspace::school_to_json(*school) : Json(nullptr);
  reply["me"] = workspace::me_to_json(me);
  Json duties = Json::array();
  for (const char* duty : kDuties) duties.push_back(duty);
  reply["duties"] = std::move(duties);
  return reply;
}

Result<Json> onboard_done(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  TRY(workspace::onboarded_set(dirs.roaming));
  return Json(nullptr);
}

Result<Json> folder_info(const Json& args, CommandContext&) {
  auto root = TRY(arg_text(args, "folder_info", "root"));
  auto dirs = TRY(require_user_dirs());
  return folder_json(readable_payload(), dirs, std::filesystem::path(std::string(workspace::trim_unicode(root))));
}

Result<Json> pick_folder(const Json& args, CommandContext& ctx) {
  auto start = TRY(arg_opt_text(args, "pick_folder", "start"));
  platform::PickOptions pick;
  pick.title = "학교 자료 폴더 고르기 (이 안에 「00 업무 세션」 을 둡니다)";
  std::error_code ec;
  if (start && std::filesystem::is_directory(*start, ec)) pick.start = *start;
  pick.owner = ctx.window();
  auto chosen = TRY(setup_seams().pick_folder(pick));
  return chosen ? path_json(*chosen) : Result<Json>(Json(nullptr));
}

}  // namespace

void add_onboard_commands(CommandTable& table) {
  table.push_back({"onboard_get", CommandMode::Task, onboard_get});
  table.push_back({"onboard_done", CommandMode::Task, onboard_done});
  table.push_back({"folder_info", CommandMode::Task, folder_info});
  table.push_back({"pick_folder", CommandMode::Blocking, pick_folder});
}

}  // namespace vellumar::app
