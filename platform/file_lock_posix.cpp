#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vellumar::platform {
namespace fs = std::filesystem;

namespace {

// Another holder removed and recreated the file this many times in a row: treat it as busy.
constexpr int kReopenLimit = 100;

bool same_file(int fd, const fs::path& path) {
  struct stat held {}, named {};
  return ::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 &&
         held.st_dev == named.st_dev && held.st_ino == named.st_ino;
}

// What stands under the lock file's name when it is no regular file of this user: a leftover
// entry of ours (a link, a pipe, an empty folder) is removed so that a fresh file can take its
// place; anything else is refused, never opened, followed or waited on.
Result<void> clear_odd_entry(const fs::path& lock_file, const struct stat& st) {
  if (st.st_uid != ::geteuid()) return fail(odd_lock_entry_text(lock_file, OddLockEntry::foreign));
  const bool folder = S_ISDIR(st.st_mode);
  if ((folder ? ::rmdir(lock_file.c_str()) : ::unlink(lock_file.c_str())) == 0 || errno == ENOENT)
    return {};
  // A folder with something in it may hold what someone keeps: it stays.
  if (folder && (errno == ENOTEMPTY || errno == EEXIST))
    return fail(odd_lock_entry_text(lock_file, OddLockEntry::folder));
  return fail(odd_lock_entry_text(lock_file, OddLockEntry::stuck, std::strerror(errno)));
}

}  // namespace

void FileLock::release() {
  if (handle_ == kNone) return;
  const int fd = static_cast<int>(handle_);
  handle_ = kNone;
  if (same_file(fd, path_)) ::unlink(path_.c_str());
  // Unlocked explicitly: a child forked meanwhile may still share the open file.
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

Result<std::optional<FileLock>> try_lock_file(const fs::path& lock_file) {
  for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
    // Without blocking: a pipe planted under the name must not hold the open for ever.
    const int fd =
        ::open(lock_file.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
      const int err = errno;
      struct stat st {};
      if ((err == ELOOP || err == EISDIR || err == ENXIO || err == EACCES || err == EPERM) &&
          ::lstat(lock_file.c_str(), &st) == 0 && !(S_ISREG(st.st_mode) && st.st_uid == ::geteuid())) {
        TRY(clear_odd_entry(lock_file, st));
        continue;
      }
      return fail(std::strerror(err));
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0) {
      const int err = errno;
      ::close(fd);
      return fail(std::strerror(err));
    }
    if (!S_ISREG(held.st_mode) || held.st_uid != ::geteuid()) {
      ::close(fd);
      TRY(clear_odd_entry(lock_file, held));
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK || err == EINTR) return std::optional<FileLock>();
      return fail(std::strerror(err));
    }
    if (same_file(fd, lock_file)) return std::optional<FileLock>(FileLock(fd, lock_file));
    ::close(fd);
  }
  return std::optional<FileLock>();
}

bool owned_by_current_user(const fs::path& p) {
  struct stat st {};
  return ::lstat(p.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

}  // namespace vellumar::platform
