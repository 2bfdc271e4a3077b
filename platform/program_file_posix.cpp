#include "platform/program_file.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

namespace vellumar::platform {
namespace fs = std::filesystem;

std::optional<fs::path> running_program_file() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec || p.empty()) return std::nullopt;
  return p;
}

Result<fs::path> make_private_temp_dir(std::string_view prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) return fail(ec.message());
  std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp creates the folder with mode 0700.
  if (!::mkdtemp(tmpl.data())) return fail(std::generic_category().message(errno));
  return fs::path(tmpl);
}

}  // namespace vellumar::platform
