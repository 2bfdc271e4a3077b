#pragma once
// The user's known folders. On Windows these come from USERPROFILE, APPDATA and LOCALAPPDATA.
// On POSIX, when USERPROFILE is unset, the home folder is HOME and the roaming and local folders
// are the XDG config and data folders; when USERPROFILE is set the Windows rules apply unchanged.
#include <filesystem>
#include <optional>
#include <string_view>

namespace vellumar::platform {

std::optional<std::filesystem::path> user_profile_dir();
// None means "use the fallback under the home folder".
std::optional<std::filesystem::path> roaming_dir();
std::optional<std::filesystem::path> local_dir();

// The variable whose absence leaves the home folder unknown here, for the message that says so:
// "USERPROFILE" on Windows (and on POSIX when the Windows rules apply), "HOME" otherwise.
std::string_view home_variable();

enum class UserFolder { desktop, documents, downloads };

// The user's folder of that kind under `home`. In a POSIX session whose home folder this is, the
// desktop's own name for it (the XDG user folders, "user-dirs.dirs" in the config folder) when it
// gives one; otherwise `home` joined with "Desktop", "Documents" or "Downloads", as Windows names
// them. The folder need not exist.
std::filesystem::path user_folder(UserFolder which, const std::filesystem::path& home);

}  // namespace vellumar::platform
