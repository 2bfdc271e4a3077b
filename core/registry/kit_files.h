#pragma once
// File helpers shared by the kit, skills and agent-file placers.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vellumar::registry {

// Every file below the folder as a path relative to it, sorted component by component.
// Links are listed like files and never entered; unreadable folders add nothing.
std::vector<std::filesystem::path> list_files_sorted(const std::filesystem::path& folder);

// The whole file as bytes, or the system's error text.
[[nodiscard]] Result<std::string> read_bytes(const std::filesystem::path& path);
// Writes the bytes (creating or truncating the file); the parent folder must exist.
[[nodiscard]] Result<void> write_bytes(const std::filesystem::path& path, std::string_view bytes);
// Replaces the file whole: the bytes go to a temporary name of this writer's own beside it
// ("<name>.tmp-<pid>-<n>") and take the file's name by a rename, so that a kill never leaves
// half a file under its name. The parent folder must exist.
[[nodiscard]] Result<void> write_whole(const std::filesystem::path& path, std::string_view bytes);
// The same for a file that must not be there yet: false (nothing written) when another run
// or the teacher put a file of that name meanwhile.
[[nodiscard]] Result<bool> add_whole(const std::filesystem::path& path, std::string_view bytes);
// Removes, in the folders of the given files, the temporaries of those files that writers of
// ours which have ended left ("<name>.tmp-<pid>-<n>" of a process that no longer runs).
void remove_dead_temporaries(const std::filesystem::path& root,
                             const std::vector<std::filesystem::path>& relative_files);
// Creates the folder and its parents; the system's error text on failure.
[[nodiscard]] Result<void> make_dirs(const std::filesystem::path& folder);

// Replaces every occurrence of `from` (not empty) by `to`.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to);

}  // namespace vellumar::registry
