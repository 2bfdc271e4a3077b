#pragma once
// Lists of folders in one variable (PATH), split by this system's rules.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::platform {

// Windows separates the folders with ";" (a ":" belongs to a drive letter), POSIX with ":".
inline constexpr char kPathListSeparator = std::filesystem::path::preferred_separator == '\\' ? ';' : ':';

// The pieces of a path list in order; empty pieces are kept, so callers decide about them.
std::vector<std::string> split_path_list(std::string_view list);

}  // namespace vellumar::platform
