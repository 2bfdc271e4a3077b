#include "platform/private_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumar::platform {
namespace fs = std::filesystem;

static std::string errno_text(int err) { return std::strerror(err); }

Result<void> create_private_dirs(const fs::path& dir) {
  fs::path sofar;
  for (const fs::path& part : dir) {
    sofar /= part;
    if (part.empty() || part == sofar.root_path()) continue;
    if (::mkdir(sofar.c_str(), 0700) == 0) continue;
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(sofar.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return fail(errno_text(err == EEXIST ? ENOTDIR : err));
  }
  return {};
}

Result<void> write_private_file(const fs::path& file, const std::string& bytes) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno_text(errno));
  // An older file keeps its mode through O_CREAT; make it owner-only as well.
  if (::fchmod(fd, 0600) != 0) {
    int err = errno;
    ::close(fd);
    return fail(errno_text(err));
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return fail(errno_text(err));
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return fail(errno_text(errno));
  return {};
}

}  // namespace vellumar::platform
