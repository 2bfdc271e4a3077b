#include "platform/interrupt.h"

#include <windows.h>

#include <atomic>

#include "platform/process.h"

namespace vellumar::platform {
namespace {

std::atomic<int> watched{0};
std::atomic<int> holds{0};

// Children run without a console, so Ctrl-C, Ctrl-Break and the console window closing reach
// only this program: end the child's tree, then let the default handling end the program.
BOOL WINAPI on_console_event(DWORD) {
  // The handler runs on a thread of its own: it waits (briefly) for a child being started to be
  // watched.
  for (int i = 0; i < 200 && holds.load() > 0; ++i) Sleep(10);
  if (const int pid = watched.load(); pid > 0) kill_process_tree(pid);
  return FALSE;
}

}  // namespace

InterruptEndsTree::InterruptEndsTree() { SetConsoleCtrlHandler(on_console_event, TRUE); }

InterruptEndsTree::~InterruptEndsTree() {
  watched.store(0);
  SetConsoleCtrlHandler(on_console_event, FALSE);
}

void InterruptEndsTree::watch(int pid) { watched.store(pid); }

InterruptsHeld::InterruptsHeld() { holds.fetch_add(1); }
InterruptsHeld::~InterruptsHeld() { holds.fetch_sub(1); }

}  // namespace vellumar::platform
