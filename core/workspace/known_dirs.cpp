/*
 * Works out the user's folders and the program's data folder, and compares paths. known_dirs
 * starts from the usual places under the home folder and replaces them with what the platform
 * reports. data_dir picks and creates its folder, then has copy_legacy_data fill it from the older
 * one. The comparisons work on lists of path components and do not touch the disk.
 */
#include "core/workspace/known_dirs.h"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "platform/env.h"
#include "platform/known_folders.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

KnownDirs known_dirs_under(const fs::path& home) {
  return {home, home / "AppData" / "Roaming", home / "AppData" / "Local"};
}

std::optional<KnownDirs> known_dirs() {
  auto home = platform::user_profile_dir();
  if (!home) return std::nullopt;
  KnownDirs dirs = known_dirs_under(*home);
  if (auto roaming = platform::roaming_dir()) dirs.roaming = *roaming;
  if (auto local = platform::local_dir()) dirs.local = *local;
  return dirs;
}

std::string no_user_dirs_message() {
  return fmt::format("사용자 폴더({})를 알 수 없습니다", platform::home_variable());
}

fs::path data_dir() {
  std::error_code ec;
  // A folder named by the variable is used as it is: nothing from the older folder is copied into
  // it.
  if (auto own = platform::get_env("VELLUMAR_DATA")) {
    fs::path dir = *own;
    fs::create_directories(dir, ec);
    return dir;
  }
  // With no known home folder the data goes under the current directory.
  fs::path home = platform::user_profile_dir().value_or(fs::path("."));
  fs::path dir = home / ".vellumar" / "data";
  fs::create_directories(dir, ec);
  // Runs on every call on purpose: the older folder keeps filling gaps while it exists.
  copy_legacy_data(home / ".noctila" / "data", dir);
  return dir;
}

static bool ends_with(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> copy_legacy_data(const fs::path& from, const fs::path& to) {
  std::vector<std::string> copied;
  std::error_code ec;
  // A missing or unreadable source folder ends in an empty list, not an error.
  fs::directory_iterator it(from, ec);
  if (ec) return copied;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& entry = *it;
    std::error_code entry_ec;
    // Links and junctions are skipped whatever they point to.
    if (!entry.is_regular_file(entry_ec) || entry.is_symlink(entry_ec)) continue;
    std::string name = entry.path().filename().string();
    if (!ends_with(name, ".json") || name == "settings.json" || name.starts_with("google-")) continue;
    fs::path target = to / name;
    // symlink_status looks at the link itself, so even a dangling link at the target counts as
    // taken.
    if (fs::exists(fs::symlink_status(target, entry_ec))) continue;
    std::error_code copy_ec;
    if (fs::copy_file(entry.path(), target, fs::copy_options::none, copy_ec) && !copy_ec)
      copied.push_back(name);
  }
  return copied;
}

std::vector<fs::path> legacy_data_dirs(const fs::path& home, const fs::path& local) {
  return {home / ".noctila" / "data", local / "NOCTILA" / "data", local / "FieldRunner"};
}

static std::vector<fs::path> components(const fs::path& p) {
  std::vector<fs::path> parts;
  for (const fs::path& part : p) {
    // A trailing separator yields an empty last part; dropping it makes "a/b/" equal "a/b".
    if (part == "." || part.empty()) continue;
    parts.push_back(part);
  }
  return parts;
}

bool same_path(const std::optional<fs::path>& a, const fs::path& b) {
  if (!a) return false;
  return components(*a) == components(b);
}

bool path_inside(const fs::path& p, const fs::path& base) {
  auto inner = components(p);
  auto outer = components(base);
  // Whole components are compared, so "/a/bc" is not inside "/a/b". The size test comes first
  // because std::equal would otherwise read past the end of the shorter inner list.
  return inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

}  // namespace vellumar::workspace
