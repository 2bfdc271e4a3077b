#include "platform/file_lock.h"

namespace vellumar::platform {

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = kNone;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = kNone;
  }
  return *this;
}

std::string odd_lock_entry_text(const std::filesystem::path& lock_file, OddLockEntry what,
                                std::string_view detail) {
  const std::string name = lock_file.filename().string();
  switch (what) {
    case OddLockEntry::folder:
      return "잠금 파일 「" + name + "」 자리에 내용이 든 폴더가 있어 잠그지 못합니다. 그 폴더를 옮긴 뒤 다시 해 주세요.";
    case OddLockEntry::foreign:
      return "잠금 파일 「" + name + "」 이 이 사용자의 것이 아니어서 쓰지 않습니다. 그것을 치운 뒤 다시 해 주세요.";
    case OddLockEntry::stuck: break;
  }
  return "잠금 파일 「" + name + "」 자리에 남은 것을 치우지 못했습니다: " + std::string(detail);
}

}  // namespace vellumar::platform
