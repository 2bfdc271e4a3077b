#pragma once
// Moving a file or folder to a new name with the system's own error, so that a target held
// open by another program can be told from other failures.
#include <filesystem>
#include <system_error>

namespace vellumar::platform {

// Replaces an existing file at `to`; a folder moves only to a name that is free.
std::error_code rename_path(const std::filesystem::path& from, const std::filesystem::path& to);

// Moves a file to `to` only when nothing has that name yet, in one step, so that two runs
// choosing the same free name never replace each other's file: "file exists" when it is taken.
std::error_code rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// True for the errors of a name that another program holds: access denied or the sharing
// violation (Windows error 32); here "permission denied" and "busy", the nearest POSIX errors.
bool is_busy_rename_error(const std::error_code& ec);

}  // namespace vellumar::platform
