#include "testsupport/fake_agent_spawn.h"

#include <windows.h>

#include <string>

namespace vellumar::testing {

namespace {

long start(const std::filesystem::path& program, DWORD flags, bool shared_streams) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                           OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = nul;
  si.hStdOutput = shared_streams ? GetStdHandle(STD_OUTPUT_HANDLE) : nul;
  si.hStdError = shared_streams ? GetStdHandle(STD_ERROR_HANDLE) : nul;
  for (HANDLE h : {si.hStdOutput, si.hStdError})
    if (h && h != INVALID_HANDLE_VALUE) SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  std::wstring command = L"\"" + program.wstring() + L"\"";
  PROCESS_INFORMATION pi{};
  BOOL ok = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE,
                           flags, nullptr, nullptr, &si, &pi);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!ok) return -1;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<long>(pi.dwProcessId);
}

}  // namespace

// A plain CreateProcess: the new process stays in the caller's job, which is what a tree kill
// ends.
long start_in_same_tree(const std::filesystem::path& program) { return start(program, CREATE_NO_WINDOW, true); }

long start_in_new_session(const std::filesystem::path& program) {
  return start(program, DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, false);
}

long start_as_daemon(const std::filesystem::path& program) { return start_in_new_session(program); }

}  // namespace vellumar::testing
