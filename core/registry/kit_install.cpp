/*
 * Installs the kit into a session folder, or fills the gaps in one the teacher made. Both ways
 * first find the variant's tree in the bundle, then hand it to place_kit with the placeholder
 * values. An install holds a lock and brackets the placing with a mark file and the version note,
 * so that an interrupted run can be taken up again; a fill-in writes neither. The entry points
 * that take an office code just build a KitContext from it and the clock.
 */
#include "core/registry/kit_install.h"

#include <system_error>

#include "core/registry/kit_digest.h"
#include "core/registry/install_stamp.h"
#include "core/registry/kit_files.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/file_stamp.h"
#include "core/workspace/work_folders.h"
#include "platform/local_time.h"

#include <chrono>
#include <ctime>

namespace vellumar::registry {
namespace fs = std::filesystem;

std::string kit_version_note(int variant, const std::string& today) {
  return std::string("VELLUMAR 업무 세션 키트 · ") + std::string(kProgramVersion) + " · " +
         kKitVariants[variant].family + " · " + today +
         "\r\n이 파일이 있으면 VELLUMAR 를 다시 돌릴 때 없는 파일을 채우고, 손대지 않은 파일만 새 "
         "판으로 바꿉니다. 고쳐 쓴 파일은 그대로 둡니다.\r\n";
}

// A variant counts as present when its main file lies in its tree: variant 1 needs GEMINI.md in
// kit-gemini/업무 세션. Install and update both call this before they create anything.
static Result<fs::path> kit_tree_of(const fs::path& bundle, int variant) {
  if (variant < 0 || variant >= static_cast<int>(kKitVariants.size())) variant = 0;
  fs::path tree = bundle / kKitVariants[variant].folder / kKitTreeName;
  std::error_code ec;
  if (!fs::exists(tree / kKitVariants[variant].main_file, ec))
    return fail(std::string("꾸러미에 ") + kKitVariants[variant].family + " 판 키트가 없습니다");
  return tree;
}

namespace {

constexpr std::string_view kKitBusy =
    "다른 설정 작업이 업무 세션 키트를 까는 중입니다. 잠시 후 다시 해 주세요.";

constexpr std::string_view kInstallingText =
    "VELLUMAR 가 이 폴더에 업무 세션 키트를 까는 중입니다. 다 깔면 이 파일은 지워집니다.\r\n"
    "도중에 멈췄다면 VELLUMAR 설정을 다시 돌리면 마저 깝니다.\r\n";

// Two installs never place at once, and the folder is judged under the lock, so that one run
// never takes a folder another is placing for the teacher's own.
Result<workspace::FileLock> kit_lock(const fs::path& roaming) {
  // The lock file lies under the roaming folder, not the kit root, so installs into two different
  // roots also exclude each other.
  const fs::path folder = roaming / "VELLUMAR";
  TRY(make_dirs(folder));
  workspace::LockRules rules;
  rules.busy = std::string(kKitBusy);
  return workspace::lock_file(folder / "kit-place", rules);
}

// What killed installs left: temporaries beside the kit's files and their backups.
void remove_dead_kit_temporaries(const fs::path& session, const fs::path& roaming,
                                 std::vector<fs::path> files) {
  // The note is not part of the kit tree but is written by write_whole too, so its temporaries
  // need the same sweep.
  files.push_back(fs::path(std::string(kCommonFolderName)) / std::string(kKitNoteName));
  remove_dead_temporaries(session, files);
  std::error_code ec;
  for (fs::directory_iterator it(roaming / "VELLUMAR", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    // Its own error code, so that one unreadable entry is skipped and does not end the walk.
    std::error_code kind_ec;
    if (it->path().filename().string().starts_with("kit-backup-") && it->is_directory(kind_ec))
      remove_dead_temporaries(it->path(), files);
  }
}

// The mark goes in before anything else, straight under its name: from the first file on, the
// folder is recognisably the kit's.
Result<void> mark_installing(const fs::path& session) {
  TRY(make_dirs(session));
  const fs::path mark = session / std::string(workspace::kKitInstalling);
  std::error_code ec;
  // A mark left by a stopped run is kept; symlink_status makes even a dangling link count as
  // present.
  if (fs::exists(fs::symlink_status(mark, ec))) return {};
  return write_bytes(mark, kInstallingText);
}

}  // namespace

Result<KitResult> kit_install_with(const fs::path& bundle, int variant, const fs::path& kit_root,
                                   const fs::path& home, const fs::path& roaming,
                                   const KitContext& context) {
  fs::path tree = TRY(kit_tree_of(bundle, variant));
  std::error_code ec;
  fs::create_directories(kit_root, ec);
  if (ec) return fail("학교 자료 폴더를 만들지 못했습니다: " + ec.message());
  fs::path session = kit_root / kSessionFolderName;
  workspace::FileLock held = TRY(kit_lock(roaming));
  if (workspace::session_folder_foreign(kit_root))
    return fail("이미 「00 업무 세션」 폴더가 있고 이 키트로 깐 것이 아닙니다 — 건드리지 않았습니다: " +
                session.string());
  const std::vector<fs::path> files = list_files_sorted(tree);
  remove_dead_kit_temporaries(session, roaming, files);
  TRY(mark_installing(session));
  KitResult result;
  result.session = session;
  result.variant = variant;
  result.region_unchecked = context.region_unchecked;
  Placeholders placeholders = kit_placeholders(session, kit_root, context.extra);
  // Just a name so far: place_kit creates the folder when it first replaces a file.
  fs::path backup = roaming / "VELLUMAR" / ("kit-backup-" + context.stamp);
  result.outcome = TRY(place_kit(tree, session, placeholders, kit_known(bundle), backup,
                                 /*dry_run=*/false, /*add_missing_only=*/false));
  fs::path common = session / kCommonFolderName;
  TRY(make_dirs(common));
  // Whole or not at all: the note tells later runs which kit made the folder.
  TRY(write_whole(common / kKitNoteName, kit_version_note(variant, context.today)));
  // The mark goes after the note is in place; the other way round, a kill between the two would
  // leave a finished folder with neither sign that the kit made it.
  fs::remove(session / std::string(workspace::kKitInstalling), ec);
  if (ec) return fail(ec.message());
  // Skills come last and lie under home, so an error here fails the call although the session
  // folder is already complete.
  if (variant == 0) result.skills = TRY(place_skill(bundle / "kit" / "skills", home));
  return result;
}

Result<KitResult> kit_update_with(const fs::path& bundle, int variant, const fs::path& kit_root,
                                  const fs::path& home, const KitContext& context,
                                  bool add_missing, bool count_only) {
  fs::path tree = TRY(kit_tree_of(bundle, variant));
  fs::path session = kit_root / kSessionFolderName;
  KitResult result;
  result.session = session;
  result.variant = variant;
  result.region_unchecked = context.region_unchecked;
  Placeholders placeholders = kit_placeholders(session, kit_root, context.extra);
  // Only add_missing without count_only writes; in the other three combinations place_kit just
  // counts, and added then means files that would be added.
  const bool dry_run = count_only || !add_missing;
  if (!dry_run) remove_dead_temporaries(session, list_files_sorted(tree));
  // No backup folder is needed, since add_missing_only passes over each file that exists.
  result.outcome = TRY(place_kit(tree, session, placeholders, kit_known(bundle), std::nullopt,
                                 dry_run, /*add_missing_only=*/true));
  if (variant == 0 && !count_only)
    result.skills = TRY(place_skill(bundle / "kit" / "skills", home));
  return result;
}

KitContext kit_context_now() {
  KitContext context;
  auto now = std::chrono::system_clock::now();
  context.stamp = workspace::file_stamp(now);
  // Shifting by the offset before flooring to days gives the local calendar day: 2026-12-31 16:00
  // UTC at +9 hours becomes 2027-01-01, while the stamp keeps 20261231.
  auto local = now + platform::utc_offset(now);
  context.today = workspace::date_ymd(
      std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(local)));
  return context;
}

// The office's addresses as placeholders; an office without checked addresses is flagged.
static KitContext context_for(const std::optional<std::string>& office_code) {
  KitContext context = kit_context_now();
  if (office_code) {
    context.extra = office_placeholders(*office_code);
    // Flagged only when a code was given and brought no pairs; without a code the flag stays
    // false.
    context.region_unchecked = context.extra.empty();
  }
  return context;
}

Result<KitResult> kit_install(const fs::path& bundle, int variant, const fs::path& kit_root,
                              const fs::path& home, const fs::path& roaming,
                              const std::optional<std::string>& office_code) {
  return kit_install_with(bundle, variant, kit_root, home, roaming, context_for(office_code));
}

Result<KitResult> kit_update(const fs::path& bundle, int variant, const fs::path& kit_root,
                             const fs::path& home, const std::optional<std::string>& office_code,
                             bool add_missing, bool count_only) {
  return kit_update_with(bundle, variant, kit_root, home, context_for(office_code), add_missing,
                         count_only);
}

}  // namespace vellumar::registry
