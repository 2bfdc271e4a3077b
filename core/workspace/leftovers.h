#pragma once
// What killed runs of ours left in a folder that is written without one lock for all (backups on
// the desktop, downloads, pasted files): temporaries that carry the process id of their run in
// their name. Once no process of that id runs, nothing can still be writing them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

namespace vellumar::workspace {

// Removes a leftover: a regular file or a folder (with what it holds) of this user; a link or
// anything of another user is left alone.
void remove_own_leftover(const std::filesystem::path& entry);

// The process id in "<anything><kind>-<pid>-<n>" (the names unique_temp_path gives), or none.
std::optional<long> temporary_run_pid(std::string_view name, std::string_view kind = ".tmp");

// Removes, in `folder`, the regular files and folders of this user for which `run_pid` gives the
// process id of a run that has ended (never this process's own).
void remove_dead_leftovers(const std::filesystem::path& folder,
                           const std::function<std::optional<long>(std::string_view name)>& run_pid);

}  // namespace vellumar::workspace
