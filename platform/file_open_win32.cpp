#include "platform/file_open.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vellumar::platform {

namespace {

// The C runtime of the system says EACCES for a folder, which would send the user looking at
// permissions; POSIX says what is wrong.
std::FILE* folder_is_no_file(const std::filesystem::path& path) {
  if (errno != EACCES) return nullptr;
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) errno = EISDIR;
  return nullptr;
}

}  // namespace

std::FILE* open_file(const std::filesystem::path& path, const char* mode) {
  std::string m(mode);
  if (m.find('x') == std::string::npos) {
    std::wstring wide(m.begin(), m.end());
    std::FILE* f = _wfopen(path.c_str(), wide.c_str());
    return f ? f : folder_is_no_file(path);
  }
  // The C runtime of the system does not know "x": create the file exclusively instead.
  int fd = -1;
  if (_wsopen_s(&fd, path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                _S_IREAD | _S_IWRITE) != 0)
    return nullptr;
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) _close(fd);
  return f;
}

}  // namespace vellumar::platform
