#include "testsupport/process_state.h"

#include <windows.h>

namespace vellumar::testing {

bool process_gone(int pid) {
  HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!h) return true;
  bool gone = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
  CloseHandle(h);
  return gone;
}

}  // namespace vellumar::testing
