#pragma once
// A fresh owner-only folder inside a given folder, for private working copies.
#include <filesystem>
#include <string_view>

#include "platform/result.h"

namespace vellumar::platform {

// Creates `base` (owner-only, with missing parents) and in it a new folder whose name begins
// with `prefix` and ends in random characters. The error is the system's description.
[[nodiscard]] Result<std::filesystem::path> make_private_dir_in(const std::filesystem::path& base,
                                                                std::string_view prefix);

}  // namespace vellumar::platform
