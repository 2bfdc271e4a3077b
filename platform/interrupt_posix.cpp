#include "platform/interrupt.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/process_tree.h"

namespace vellumar::platform {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

std::atomic<int> watched{0};

// The mask of this thread before its outermost hold.
thread_local int holds = 0;
thread_local sigset_t before_hold;
struct sigaction previous[sizeof kSignals / sizeof kSignals[0]];

std::atomic<bool> ending{false};

// Only async-signal-safe calls: the tree's end, then the same signal again with the default
// action (SA_RESETHAND), delivered at once (SA_NODEFER), so that the program ends by it.
void on_interrupt(int sig) {
  ending.store(true);
  if (const int pid = watched.load(); pid > 0) tree::end(pid, true);
  ::raise(sig);
}

}  // namespace

InterruptEndsTree::InterruptEndsTree() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int i = 0; const int sig : kSignals) {
    ::sigaction(sig, nullptr, &previous[i]);
    // A signal this program was started to ignore (nohup, a background job) stays ignored.
    if (previous[i++].sa_handler != SIG_IGN) ::sigaction(sig, &action, nullptr);
  }
}

InterruptEndsTree::~InterruptEndsTree() {
  // An interrupt handled on another thread ends this program by its signal: the program must
  // not end first by returning, as if the child had simply ended.
  while (ending.load()) ::pause();
  watched.store(0);
  for (int i = 0; const int sig : kSignals) ::sigaction(sig, &previous[i++], nullptr);
}

void InterruptEndsTree::watch(int pid) { watched.store(pid); }

InterruptsHeld::InterruptsHeld() {
  if (holds++ > 0) return;
  sigset_t held;
  sigemptyset(&held);
  for (const int sig : kSignals) sigaddset(&held, sig);
  ::pthread_sigmask(SIG_BLOCK, &held, &before_hold);
}

// A signal that came meanwhile is handled here, with the child already watched.
InterruptsHeld::~InterruptsHeld() {
  if (--holds == 0) ::pthread_sigmask(SIG_SETMASK, &before_hold, nullptr);
}

}  // namespace vellumar::platform
