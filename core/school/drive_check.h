#pragma once
// The read-only check of Drive for desktop that the window and the console both show: is it
// installed, running, signed in, and is "My Drive" reachable as a folder; and the teacher's
// next step when something is missing.
#include <optional>
#include <string>

#include "core/workspace/known_dirs.h"

namespace vellumar::school {

struct DriveCheck {
  bool installed = false;
  std::optional<std::string> version;
  std::optional<bool> running;  // none when the process list cannot be read
  bool signed_in = false;
  std::optional<std::string> my_drive;
  std::optional<std::string> next;
};

DriveCheck drive_check(const workspace::KnownDirs& dirs);

}  // namespace vellumar::school
