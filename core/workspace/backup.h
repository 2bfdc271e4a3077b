#pragma once
// The backup zip: the work-session folder, the program's settings folder and the data folder,
// with a short note on restoring. Secrets never go in: they live in the credential vault, and
// files whose names look like secrets or like the program's own backups are left out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/result.h"

namespace vellumar::workspace {

struct BackupSummary {
  std::string path;
  std::uint64_t files = 0;  // files packed from the folders; the note is not counted
  std::uint64_t bytes = 0;  // size of the finished zip, 0 when it cannot be read
};

// `settings` is the program's folder under the roaming folder ("VELLUMAR"); `session` the
// work-session folder, when there is one. A folder that does not exist is simply left out.
// The zip is written under a temporary name of its own ("<zip>.tmp-<pid>-<n>") and then takes
// `zip_path`, or when a file has that name, the first free "<stem>-2.zip", "<stem>-3.zip", ...;
// the summary names the zip as placed.
[[nodiscard]] Result<BackupSummary> backup_write(const std::optional<std::filesystem::path>& session,
                                                 const std::filesystem::path& settings,
                                                 const std::filesystem::path& data,
                                                 const std::filesystem::path& zip_path);

// Appends the paths, relative to `base`, of the files under `folder` that may go into a backup,
// in name order per folder. Symbolic links are never followed or packed; files that are the
// same as one of `excluded` (the zip being written) are left out.
void backup_walk(const std::filesystem::path& folder, const std::filesystem::path& base,
                 std::vector<std::filesystem::path>& list,
                 const std::vector<std::filesystem::path>& excluded = {});

}  // namespace vellumar::workspace
