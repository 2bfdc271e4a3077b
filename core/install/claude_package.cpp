#include "core/install/claude_package.h"

#include <system_error>

namespace vellumar::install {
namespace fs = std::filesystem;

bool claude_package_present(const fs::path& local) {
  std::error_code ec;
  fs::directory_iterator it(local / "Packages", ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() > 6 && name.starts_with("Claude_")) return true;
  }
  return false;
}

}  // namespace vellumar::install
