#pragma once
// The teacher's materials folder (the kit root), the work-session folder inside it, and the
// Google Drive for desktop folder. Plain blocking calls; nothing is created here.
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "core/workspace/known_dirs.h"

namespace vellumar::workspace {

inline constexpr std::string_view kSessionFolder = "00 업무 세션";
inline constexpr std::string_view kCommonFolder = "공통";
// The kit's version note: the mark that the kit made the work-session folder.
inline constexpr std::string_view kKitNote = "키트 판.txt";
// Written into "00 업무 세션" before a kit install places anything and removed when it is done:
// a folder holding it is the kit's, whose install the next run completes.
inline constexpr std::string_view kKitInstalling = "키트 까는 중.txt";

// The materials folder: the profile's choice, else an earlier kit install in Documents, the
// Drive folder, the desktop. Never fails.
std::filesystem::path kit_root_resolve(const KnownDirs& dirs);

// "00 업무 세션" under the profile's kit root when that folder exists; no fallback.
std::optional<std::filesystem::path> session_dir(const std::filesystem::path& roaming);

// The Drive root for this home folder: VELLUMAR_DRIVE when set (and a folder), else the real
// "My Drive" only when `home` is the signed-in user's own profile folder.
std::optional<std::filesystem::path> drive_root(const std::filesystem::path& home);

// The Drive for desktop "My Drive" folder (VELLUMAR_DRIVE or FIELD_RUNNER_DRIVE unchecked,
// else the lettered drives, else the profile folder).
std::optional<std::filesystem::path> my_drive_dir();
// The same search over the given drive roots instead of this PC's.
std::optional<std::filesystem::path> my_drive_dir_on(const std::vector<std::filesystem::path>& drive_roots);

// True when root's "00 업무 세션" exists, holds something, and was not made by the kit (it has
// neither the kit's version note nor the mark of a kit install in progress).
bool session_folder_foreign(const std::filesystem::path& root);

// The kit edition from the agents present: 0 (Claude) when Claude Code or the Claude desktop
// is there, else 1 (Antigravity), else 2 (Codex), else 0.
int default_edition(const KnownDirs& dirs);

// "Claude", "Gemini" or "Gpt" for the kit editions 0, 1 and 2.
std::string_view edition_label(int edition);

}  // namespace vellumar::workspace
