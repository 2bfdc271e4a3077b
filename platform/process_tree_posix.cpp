#include "platform/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

namespace vellumar::platform::tree {
namespace {

// More processes than a tree of agents and their helpers ever has; past it the ones found are
// ended and the search starts over for the rest.
constexpr int kMaxTree = 2048;
// Rounds of 1 ms to wait for the found processes to stop (one in an uninterruptible wait stops
// only once it leaves it); past them the search goes on without.
constexpr int kStopRounds = 200;
constexpr int kMaxPasses = 1000;

struct PidSet {
  int pids[kMaxTree];
  int size = 0;
  bool has(int pid) const {
    for (int i = 0; i < size; ++i)
      if (pids[i] == pid) return true;
    return false;
  }
};

struct ProcInfo {
  int parent = -1;
  char state = '?';
};

// "/proc/<pid>/stat" holds "pid (name) S ppid ...", the name being any bytes up to the last ")".
ProcInfo read_info(int pid) {
  char path[40] = "/proc/";
  char digits[12];
  int n = 0;
  for (unsigned v = static_cast<unsigned>(pid); n == 0 || v; v /= 10) digits[n++] = static_cast<char>('0' + v % 10);
  int at = 6;
  while (n) path[at++] = digits[--n];
  for (const char* tail = "/stat"; *tail;) path[at++] = *tail++;
  path[at] = 0;
  ProcInfo info;
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return info;
  char buf[256];
  ssize_t got = ::read(fd, buf, sizeof buf);
  ::close(fd);
  if (got <= 0) return info;
  int close_paren = -1;
  for (int i = 0; i < got; ++i)
    if (buf[i] == ')') close_paren = i;
  int i = close_paren + 1;
  if (close_paren < 0 || i + 3 >= got) return info;
  info.state = buf[i + 1];
  int parent = 0;
  for (i += 3; i < got && buf[i] >= '0' && buf[i] <= '9'; ++i) parent = parent * 10 + (buf[i] - '0');
  info.parent = parent;
  return info;
}

bool is_stopped_or_gone(int pid) {
  const char s = read_info(pid).state;
  return s == 'T' || s == 't' || s == 'Z' || s == 'X' || s == '?';
}

void nap_1ms() {
  timespec ts{0, 1000000};
  ::nanosleep(&ts, nullptr);
}

// One look through /proc: every process but `self` whose parent is in the set joins it, stopped.
// False when the set is full. `added` counts the newcomers.
bool pass(PidSet& set, int self, int& added) {
  added = 0;
  const int dir = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return true;
  alignas(8) char buf[4096];
  bool room = true;
  for (;;) {
    const ssize_t n = ::getdents64(dir, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buf + off);
      off += entry->d_reclen;
      int pid = 0;
      const char* c = entry->d_name;
      for (; *c >= '0' && *c <= '9'; ++c) pid = pid * 10 + (*c - '0');
      if (*c || pid <= 0 || pid == self || set.has(pid)) continue;
      if (!set.has(read_info(pid).parent)) continue;
      if (set.size == kMaxTree) {
        room = false;
        continue;
      }
      set.pids[set.size++] = pid;
      ::kill(pid, SIGSTOP);
      ++added;
    }
  }
  ::close(dir);
  return room;
}

}  // namespace

void end(int root, bool with_root) noexcept {
  const int self = ::getpid();
  if (root <= 1 || (with_root && root == self)) return;
  if (with_root) ::kill(root, SIGSTOP);
  for (int round = 0; round < kMaxPasses; ++round) {
    PidSet set;
    set.pids[set.size++] = root;
    bool full = false;
    for (int passes = 0; passes < kMaxPasses; ++passes) {
      int added = 0;
      // Never this process itself, whatever links a reused id shows.
      full = !pass(set, self, added);
      if (full) break;
      if (added) continue;
      // A process stops only on its way back from the kernel: one still inside fork() may yet
      // add a child, so the last pass comes once all have stopped.
      bool all_stopped = false;
      for (int wait = 0; wait < kStopRounds && !all_stopped; ++wait) {
        all_stopped = true;
        for (int i = 1; i < set.size && all_stopped; ++i) all_stopped = is_stopped_or_gone(set.pids[i]);
        if (!all_stopped) nap_1ms();
      }
      full = !pass(set, self, added);
      if (full || !added) break;
    }
    for (int i = 1; i < set.size; ++i) ::kill(set.pids[i], SIGKILL);
    // Too many at once: those found are ended, and the root (still stopped, so it keeps what
    // it adopts) is searched again for their orphans.
    if (!full) break;
  }
  if (with_root) {
    ::kill(-root, SIGKILL);
    ::kill(root, SIGKILL);
  }
}

}  // namespace vellumar::platform::tree
