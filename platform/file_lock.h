#pragma once
// An advisory, exclusive lock on a lock file, which orders the runs (processes, and threads of
// one process alike: each lock is an open of its own) that change the file the lock file guards.
// The operating system lets go of a lock whose holder dies, so a killed run never blocks the
// next one and a lock is never taken over from a holder that still runs.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::platform {

class FileLock {
 public:
  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { release(); }

  bool held() const { return handle_ != kNone; }
  const std::filesystem::path& path() const { return path_; }

  // Removes the lock file while still holding it, then lets go. A waiter that opened the file
  // before it went finds, once it has the lock, that the name no longer leads to it and tries
  // again on a fresh file, so two holders never meet.
  void release();

 private:
  friend Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& lock_file);
  static constexpr std::intptr_t kNone = -1;
  FileLock(std::intptr_t handle, std::filesystem::path path)
      : handle_(handle), path_(std::move(path)) {}

  std::intptr_t handle_ = kNone;  // the open lock file: a descriptor, or a handle on Windows
  std::filesystem::path path_;
};

// One try without waiting. Creates the lock file when missing (its folder must exist); none
// while another holder has the lock; the system's own text when the file cannot be opened.
// Only a regular file of this user serves: a leftover link, pipe or empty folder of this user
// under the name is replaced by a fresh file; a full folder, or anything of another user, is
// refused with `odd_lock_entry_text` (never opened in a way that could wait, never followed).
[[nodiscard]] Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& lock_file);

enum class OddLockEntry {
  folder,   // a folder of this user with something in it
  foreign,  // an entry of another user
  stuck     // an entry of this user that could not be removed; the system's reason follows
};
std::string odd_lock_entry_text(const std::filesystem::path& lock_file, OddLockEntry what,
                                std::string_view detail = {});

// True when the entry (a link is not followed) belongs to the signed-in user: leftovers of the
// program's own runs are recognised by it before they are removed.
bool owned_by_current_user(const std::filesystem::path& p);

}  // namespace vellumar::platform
