// Programs that earlier installs left on the PC: listing them, starting an uninstaller, and
// taking over what the program still needs before one is removed.
#include <algorithm>
#include <chrono>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/registry/connect.h"
#include "core/registry/target_file.h"
#include "core/school/ical_subscriptions.h"
#include "core/school/takeover.h"
#include "core/workspace/config_target.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/legacy.h"
#include "core/workspace/system_error_text.h"
#include "core/workspace/vault.h"
#include "platform/process.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;

Result<workspace::LegacyProgram> legacy_entry(const workspace::KnownDirs& dirs, std::string_view id) {
  for (auto& program : workspace::legacy_programs(dirs.local)) {
    if (program.id == id) return std::move(program);
  }
  return fail("그 프로그램을 찾지 못했습니다");
}

Result<Json> legacy_list(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  Json rows = Json::array();
  for (const auto& program : workspace::legacy_programs(dirs.local)) {
    Json row;
    row["id"] = program.id;
    row["label"] = program.label;
    row["path"] = TRY(path_json(program.path));
    row["uninstaller"] = program.uninstaller ? TRY(path_json(*program.uninstaller)) : Json(nullptr);
    row["note"] = program.note;
    rows.push_back(std::move(row));
  }
  return rows;
}

platform::ProcessSpec uninstaller_spec(const fs::path& program, std::vector<std::string> args) {
  platform::ProcessSpec spec;
  spec.program = program;
  spec.args = std::move(args);
  spec.stdout_mode = platform::Stdio::Null;
  spec.stderr_mode = platform::Stdio::Null;
  return spec;
}

Result<Json> legacy_uninstall(const Json& args, CommandContext&) {
  auto id = TRY(arg_text(args, "legacy_uninstall", "id"));
  auto dirs = TRY(require_user_dirs());
  auto program = TRY(legacy_entry(dirs, id));
  if (!program.uninstaller) return fail("제거 프로그램이 없습니다");
  auto child = TRY(platform::Child::spawn(uninstaller_spec(*program.uninstaller, {})));
  child.detach();
  return Json(nullptr);
}

// Runs the uninstaller silently and waits for it; its exit code becomes a line.
Result<std::string> run_uninstaller(const workspace::LegacyProgram& program) {
  if (!program.uninstaller) return fail("제거 프로그램이 없습니다");
  auto child = platform::Child::spawn(uninstaller_spec(*program.uninstaller, {"/S"}));
  if (!child) return fail(fmt::format("제거 프로그램을 띄우지 못했습니다: {}", child.error()));
  const auto status = child->wait();
  const int code = status ? status->code : -1;
  if (code == 0) return fmt::format("{} 를 지웠습니다", program.label);
  return fmt::format("{} 제거가 끝나지 않았습니다(끝 번호 {}). 그 프로그램을 닫고 다시 누르세요",
                     program.label, code);
}

Result<Json> merge_old_release(const workspace::LegacyProgram& program) {
  const fs::path moved = program.path.parent_path() /
      fmt::format("VellumarPrior.merged-{}", workspace::file_stamp(std::chrono::system_clock::now()));
  std::error_code ec;
  fs::rename(program.path, moved, ec);
  if (ec) return fail(fmt::format("1.x 폴더를 옮기지 못했습니다(쓰는 중일 수 있음): {}", workspace::system_error_text(ec)));
  return Json::array({fmt::format("1.x 프로그램 폴더를 옆으로 옮김: {}", moved.string())});
}

Result<Json> merge_board_app(const workspace::KnownDirs& dirs, const workspace::LegacyProgram& program) {
  Json lines = Json::array();
  const auto copied =
      workspace::copy_legacy_data(dirs.home / ".noctila" / "data", workspace::data_dir());
  lines.push_back(fmt::format("NOCTILA 기록 {}개를 VELLUMAR 로 베낌", copied.size()));
  const auto rows = school::plain_scan_with(dirs.home, dirs.local, dirs.roaming, true, school::ical_add);
  const auto moved = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.imported; });
  lines.push_back(fmt::format("NOCTILA 캘린더·로그인 정보 {}개를 보관소로 옮김", moved));
  if (moved < static_cast<long>(rows.size()))
    lines.push_back(fmt::format("옮기지 못한 것 {}개(설정 → 캘린더에 까닭이 있음)", rows.size() - moved));
  lines.push_back(TRY(run_uninstaller(program)));
  return lines;
}

Result<Json> merge_document_app(const workspace::KnownDirs& dirs,
                                const workspace::LegacyProgram& program) {
  const bool had_key = workspace::vault_has("law-oc");
  for (auto target : workspace::kConfigTargets)
    registry::law_key_import(registry::read_target(target, dirs).entries);
  const bool moved = !had_key && workspace::vault_has("law-oc");
  Json lines = Json::array();
  lines.push_back(moved ? "Quillforge 법령 키를 보관소로 옮김" : "옮길 법령 키가 없음");
  lines.push_back(TRY(run_uninstaller(program)));
  return lines;
}

Result<Json> legacy_merge(const Json& args, CommandContext&) {
  auto id = TRY(arg_text(args, "legacy_merge", "id"));
  auto dirs = TRY(require_user_dirs());
  auto program = TRY(legacy_entry(dirs, id));
  if (program.id == "vellumar1") return merge_old_release(program);
  if (program.id == "noctila") return merge_board_app(dirs, program);
  return merge_document_app(dirs, program);
}

}  // namespace

void add_legacy_commands(CommandTable& table) {
  table.push_back({"legacy_list", CommandMode::Task, legacy_list});
  table.push_back({"legacy_uninstall", CommandMode::Task, legacy_uninstall});
  table.push_back({"legacy_merge", CommandMode::Blocking, legacy_merge});
}

}  // namespace vellumar::app
