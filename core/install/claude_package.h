#pragma once
#include <filesystem>

namespace vellumar::install {

// The Store package of the Claude desktop application is installed: the local "Packages" folder
// holds an entry whose name is longer than 6 bytes and begins "Claude_".
bool claude_package_present(const std::filesystem::path& local);

}  // namespace vellumar::install
