#include "core/workspace/work_folders.h"

#include <system_error>

#include "core/workspace/config_target.h"
#include "core/workspace/profile.h"
#include "core/workspace/text_utf8.h"
#include "platform/drives.h"
#include "platform/env.h"
#include "platform/known_folders.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDriveNames[] = {"내 드라이브", "My Drive"};

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

bool exists_entry(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The stored kit root when it holds anything besides white space; the value is kept as stored.
std::optional<fs::path> chosen_kit_root(const fs::path& roaming) {
  Me me = profile_load(roaming);
  if (trim_unicode(me.kit_root).empty()) return std::nullopt;
  return fs::path(me.kit_root);
}

}  // namespace

fs::path kit_root_resolve(const KnownDirs& dirs) {
  if (auto chosen = chosen_kit_root(dirs.roaming)) return *chosen;
  using platform::UserFolder;
  fs::path documents = platform::user_folder(UserFolder::documents, dirs.home) / "학교 자료";
  if (exists_entry(documents / kSessionFolder / kCommonFolder / kKitNote) ||
      exists_entry(documents / kSessionFolder / kKitInstalling))
    return documents;
  if (auto drive = drive_root(dirs.home); drive && is_dir(*drive)) return *drive / "VELLUMAR";
  const fs::path desktop = platform::user_folder(UserFolder::desktop, dirs.home);
  for (const fs::path& candidate : {dirs.home / "OneDrive" / "바탕 화면", dirs.home / "OneDrive" / "Desktop", desktop})
    if (is_dir(candidate)) return candidate / "학교 자료";
  return desktop / "학교 자료";
}

std::optional<fs::path> session_dir(const fs::path& roaming) {
  auto root = chosen_kit_root(roaming);
  if (!root) return std::nullopt;
  fs::path session = *root / kSessionFolder;
  if (!is_dir(session)) return std::nullopt;
  return session;
}

std::optional<fs::path> drive_root(const fs::path& home) {
  if (auto own = platform::get_env("VELLUMAR_DRIVE")) {
    if (is_dir(*own)) return fs::path(*own);
    return std::nullopt;
  }
  // A stand-in home (a test profile) never picks up the real Drive.
  if (same_path(platform::user_profile_dir(), home)) return my_drive_dir();
  return std::nullopt;
}

std::optional<fs::path> my_drive_dir() { return my_drive_dir_on(platform::drive_roots()); }

std::optional<fs::path> my_drive_dir_on(const std::vector<fs::path>& drive_roots) {
  if (auto own = platform::get_env("VELLUMAR_DRIVE")) return fs::path(*own);
  if (auto older = platform::get_env("FIELD_RUNNER_DRIVE")) return fs::path(*older);
  for (const fs::path& root : drive_roots)
    for (std::string_view name : kDriveNames)
      if (is_dir(root / name)) return root / name;
  if (auto profile = platform::user_profile_dir())
    for (std::string_view name : kDriveNames)
      if (is_dir(*profile / name)) return *profile / name;
  return std::nullopt;
}

bool session_folder_foreign(const fs::path& root) {
  fs::path session = root / kSessionFolder;
  if (!exists_entry(session)) return false;
  if (exists_entry(session / kCommonFolder / kKitNote)) return false;
  if (exists_entry(session / kKitInstalling)) return false;
  std::error_code ec;
  fs::directory_iterator it(session, ec);
  if (ec) return false;
  return it != fs::directory_iterator();
}

int default_edition(const KnownDirs& dirs) {
  if (agent_present(ConfigTarget::ClaudeCode, dirs) || agent_present(ConfigTarget::ClaudeDesktop, dirs))
    return 0;
  if (agent_present(ConfigTarget::Antigravity, dirs)) return 1;
  if (agent_present(ConfigTarget::Codex, dirs)) return 2;
  return 0;
}

std::string_view edition_label(int edition) {
  switch (edition) {
    case 1: return "Gemini";
    case 2: return "Gpt";
    default: return "Claude";
  }
}

}  // namespace vellumar::workspace
