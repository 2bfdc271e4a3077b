#include "platform/second_name.h"

namespace vellumar::platform {

namespace fs = std::filesystem;

std::error_code link_second_name(const fs::path& file, const fs::path& name) {
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(file, ec)))
    return std::make_error_code(std::errc::operation_not_supported);
  fs::create_hard_link(file, name, ec);
  return ec;
}

}  // namespace vellumar::platform
