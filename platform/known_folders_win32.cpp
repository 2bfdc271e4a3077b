#include "platform/env.h"
#include "platform/known_folders.h"

namespace vellumar::platform {
namespace fs = std::filesystem;

// Windows publishes the user's known folders to every process in these variables; the program
// reads them as they stand (tests point them at a private home), and the callers' fallbacks
// under the home folder apply when one is missing.
static std::optional<fs::path> folder_of(const char* variable) {
  if (auto p = get_env(variable)) return fs::path(*p);
  return std::nullopt;
}

std::optional<fs::path> user_profile_dir() { return folder_of("USERPROFILE"); }
std::optional<fs::path> roaming_dir() { return folder_of("APPDATA"); }
std::optional<fs::path> local_dir() { return folder_of("LOCALAPPDATA"); }

std::string_view home_variable() { return "USERPROFILE"; }

fs::path user_folder(UserFolder which, const fs::path& home) {
  switch (which) {
    case UserFolder::documents: return home / "Documents";
    case UserFolder::downloads: return home / "Downloads";
    case UserFolder::desktop: break;
  }
  return home / "Desktop";
}

}  // namespace vellumar::platform
