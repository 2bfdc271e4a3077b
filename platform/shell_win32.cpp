#include "platform/shell.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include "platform/win32_text.h"

namespace vellumar::platform {

namespace {

// The shell's "open" verb, which hands the target to its registered program and returns; the
// Windows error code, or 0.
int open_with_shell(const std::string& target) {
  // The shell's handlers may be COM objects on this thread.
  HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::wstring file = win32::widen(target);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = file.c_str();
  info.nShow = SW_SHOWNORMAL;
  int answer = ShellExecuteExW(&info) ? 0 : static_cast<int>(GetLastError());
  if (SUCCEEDED(com)) CoUninitialize();
  return answer;
}

}  // namespace

std::string_view file_manager_name() { return "탐색기"; }

int shell_open(const std::string& target) {
  if (auto answer = ShellOpenRecorder::record(target)) return *answer;
  return open_with_shell(target);
}

Result<void> shell_start(const std::string& target) {
  if (auto answer = ShellOpenRecorder::record(target)) {
    if (*answer != 0) return fail(win32::error_text(static_cast<unsigned long>(*answer)));
    return {};
  }
  if (int code = open_with_shell(target)) return fail(win32::error_text(static_cast<unsigned long>(code)));
  return {};
}

}  // namespace vellumar::platform
