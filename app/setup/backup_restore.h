#pragma once
// Putting the files of a backup zip back into the three folders it keeps.
#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/result.h"

namespace vellumar::app {

struct RestoreTargets {
  std::filesystem::path data;      // "VELLUMAR DB"
  std::filesystem::path settings;  // "VELLUMAR 설정"
  std::filesystem::path session;   // "업무 세션"
};

// Restores in archive order; a file already there is first renamed with ".bak-<stamp>"
// appended. Gives the number of files restored. An entry that would leave its folder stops the
// restore; what was restored before it stays.
[[nodiscard]] Result<std::size_t> restore_backup(const std::filesystem::path& zip,
                                                 const RestoreTargets& targets,
                                                 const std::string& stamp);

}  // namespace vellumar::app
