#include "platform/second_name.h"

#include <windows.h>

namespace vellumar::platform {

namespace fs = std::filesystem;

namespace {

std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

}  // namespace

// The standard library here sees through links and junctions (its symlink_status is a plain
// status), so the attributes tell; a hard link made of a link would be the link again.
std::error_code link_second_name(const fs::path& file, const fs::path& name) {
  const DWORD attributes = GetFileAttributesW(file.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return last_error();
  if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))
    return std::make_error_code(std::errc::operation_not_supported);
  // Share modes bind the file, not one of its names: where another program holds it open, a
  // second name could not be removed while it does, would take whatever it writes through its
  // handle after the first name is replaced, and the replace itself may be refused. Only a
  // file nobody holds gets one; the exclusive open says so.
  HANDLE probe = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    if (GetLastError() == ERROR_SHARING_VIOLATION)
      return std::make_error_code(std::errc::device_or_resource_busy);
    return last_error();
  }
  CloseHandle(probe);
  if (CreateHardLinkW(name.c_str(), file.c_str(), nullptr)) return {};
  const DWORD err = GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS)
    return std::make_error_code(std::errc::file_exists);
  return std::error_code(static_cast<int>(err), std::system_category());
}

}  // namespace vellumar::platform
