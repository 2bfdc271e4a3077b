#pragma once
// What a candidate materials folder already holds, for the onboarding screens.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct FolderStatus {
  std::string root;
  std::string session;
  bool exists = false;   // the work-session folder is a folder
  bool foreign = false;  // it is the teacher's own, not made by the kit
  bool isKit = false;    // it holds the kit's version note
  bool onDrive = false;  // the root lies inside the work drive root
  std::optional<std::size_t> missing;   // kit files a fill-in would add
  std::optional<std::size_t> existing;  // kit files already there
};

// Never fails; the counts are known only for a foreign folder when a payload is known.
FolderStatus folder_status(const std::optional<std::filesystem::path>& payload,
                           const workspace::KnownDirs& dirs, const std::filesystem::path& root);

// The keys root, session, exists, foreign, isKit, onDrive, missing, existing.
std::string folder_status_json(const FolderStatus& status);

}  // namespace vellumar::registry
