#include "platform/private_dir_in.h"

#include <cerrno>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/private_files.h"

namespace vellumar::platform {

Result<std::filesystem::path> make_private_dir_in(const std::filesystem::path& base, std::string_view prefix) {
  TRY(create_private_dirs(base));
  std::string tmpl = (base / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp creates the folder with mode 0700 under a name no other caller gets.
  if (!::mkdtemp(tmpl.data())) return fail(std::generic_category().message(errno));
  return std::filesystem::path(tmpl);
}

}  // namespace vellumar::platform
