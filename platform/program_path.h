#pragma once
// Where the running program file lives (tool folders are found relative to it).
#include <filesystem>
#include <optional>

namespace vellumar::platform {

// The absolute path of the running program file, or none when the system cannot tell.
std::optional<std::filesystem::path> program_path();

}  // namespace vellumar::platform
