#pragma once
// The running program file and private temporary folders.
#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/result.h"

namespace vellumar::platform {

// The full path of the running program file, or none when it cannot be had.
std::optional<std::filesystem::path> running_program_file();

// A fresh folder only this user can enter, under the system temporary folder, whose name
// begins with `prefix` and ends in random characters (never a fixed, guessable name).
[[nodiscard]] Result<std::filesystem::path> make_private_temp_dir(std::string_view prefix);

}  // namespace vellumar::platform
