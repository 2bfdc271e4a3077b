#include "platform/file_lock.h"

#include <windows.h>
#include <aclapi.h>

#include "platform/win32_text.h"

namespace vellumar::platform {
namespace fs = std::filesystem;

namespace {

// Another holder removed and recreated the file this many times in a row: treat it as busy.
constexpr int kReopenLimit = 100;

HANDLE as_handle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

bool same_file(HANDLE held, const fs::path& path) {
  BY_HANDLE_FILE_INFORMATION a{}, b{};
  if (!GetFileInformationByHandle(held, &a)) return false;
  // A file waiting to be deleted cannot be opened again: it is no longer the lock file.
  HANDLE named = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  bool same = GetFileInformationByHandle(named, &b) &&
              a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
              a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
  CloseHandle(named);
  return same;
}

bool lock_whole(HANDLE h) {
  OVERLAPPED at{};
  return LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                    &at);
}

}  // namespace

void FileLock::release() {
  if (handle_ == kNone) return;
  HANDLE h = as_handle(handle_);
  handle_ = kNone;
  // Marked for deletion while still locked; the name goes with the last handle.
  if (same_file(h, path_)) {
    FILE_DISPOSITION_INFO dispose{TRUE};
    SetFileInformationByHandle(h, FileDispositionInfo, &dispose, sizeof dispose);
  }
  OVERLAPPED at{};
  UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
  CloseHandle(h);
}

Result<std::optional<FileLock>> try_lock_file(const fs::path& lock_file) {
  for (int attempt = 0; attempt < kReopenLimit; ++attempt) {
    HANDLE h = CreateFileW(lock_file.c_str(), GENERIC_READ | DELETE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = GetLastError();
      if (err == ERROR_ACCESS_DENIED) {
        // A folder (or a link to one) under the name: a leftover is removed, one with something
        // in it stays and is named.
        const DWORD attributes = GetFileAttributesW(lock_file.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
          if (RemoveDirectoryW(lock_file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) continue;
          if (GetLastError() == ERROR_DIR_NOT_EMPTY)
            return fail(odd_lock_entry_text(lock_file, OddLockEntry::folder));
          return fail(odd_lock_entry_text(lock_file, OddLockEntry::stuck, win32::last_error_text()));
        }
        // A lock file that its holder just marked for deletion refuses new opens until it is gone.
        Sleep(1);
        continue;
      }
      return fail(win32::error_text(err));
    }
    // A link under the name is opened as itself, never followed: it is removed for a fresh file.
    if (FILE_ATTRIBUTE_TAG_INFO tag{};
        GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) &&
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      CloseHandle(h);
      if (DeleteFileW(lock_file.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND) continue;
      return fail(odd_lock_entry_text(lock_file, OddLockEntry::stuck, win32::last_error_text()));
    }
    if (!lock_whole(h)) {
      DWORD err = GetLastError();
      CloseHandle(h);
      if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) return std::optional<FileLock>();
      return fail(win32::error_text(err));
    }
    if (same_file(h, lock_file))
      return std::optional<FileLock>(FileLock(reinterpret_cast<std::intptr_t>(h), lock_file));
    CloseHandle(h);
  }
  return std::optional<FileLock>();
}

bool owned_by_current_user(const fs::path& p) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  std::wstring name = p.native();
  if (GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                            nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
    return false;
  bool mine = false;
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::string buffer(size, '\0');
    if (GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
      mine = EqualSid(owner, reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid) != FALSE;
    CloseHandle(token);
  }
  LocalFree(descriptor);
  return mine;
}

}  // namespace vellumar::platform
