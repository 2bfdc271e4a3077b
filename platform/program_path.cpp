#include "platform/program_path.h"

#include <system_error>

namespace vellumar::platform {

std::optional<std::filesystem::path> program_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty() || !p.is_absolute()) return std::nullopt;
  return p;
}

}  // namespace vellumar::platform
