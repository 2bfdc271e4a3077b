#pragma once
// Lists of folders in one variable (PATH), split by this system's rules.
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::platform {

// The pieces of a path list in order; empty pieces are kept, so callers decide about them.
std::vector<std::string> split_path_list(std::string_view list);

}  // namespace vellumar::platform
