#pragma once
// The roots of the lettered drives D: to Z: that exist, in letter order ("D:\", "E:\", ...).
// Systems without drive letters have none.
#include <filesystem>
#include <vector>

namespace vellumar::platform {

std::vector<std::filesystem::path> drive_roots();

}  // namespace vellumar::platform
