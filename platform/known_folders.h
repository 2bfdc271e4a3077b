#pragma once
// The user's known folders. On Windows these come from USERPROFILE, APPDATA and LOCALAPPDATA.
// On POSIX, when USERPROFILE is unset, the home folder is HOME and the roaming and local folders
// are the XDG config and data folders; when USERPROFILE is set the Windows rules apply unchanged.
#include <filesystem>
#include <optional>

namespace vellumar::platform {

std::optional<std::filesystem::path> user_profile_dir();
// None means "use the fallback under the home folder".
std::optional<std::filesystem::path> roaming_dir();
std::optional<std::filesystem::path> local_dir();

}  // namespace vellumar::platform
