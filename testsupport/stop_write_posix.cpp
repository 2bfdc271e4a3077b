// A kill at the worst moment, for the tests of what a killed run leaves: loaded with LD_PRELOAD
// into the program under test, it stops the program inside a chosen write or just before a
// chosen rename, whatever code does the write (our own, the C++ library's or libarchive's).
//
//   VELLUMAR_STOP_WRITE=<text>   a write of two bytes or more to a file whose path holds the text
//                                puts half of its bytes into the file, then the program stops
//   VELLUMAR_STOP_RENAME=<text>  a rename whose new name holds the text is not done: the
//                                program stops instead
//                                (a text ending in "$" must stand at the end of the path)
//   VELLUMAR_STOP_AFTER=<n>      lets the first n such writes or renames pass (default 0)
//   VELLUMAR_STOP_READY=<file>   stopping creates this file and stops the program (SIGSTOP): a
//                                kill then ends it there, a SIGCONT lets it finish the write or
//                                the rename; without it the program kills itself (SIGKILL)
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/sendfile.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace {

template <class F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The path each open descriptor was opened with; set before any static constructor could run.
constexpr int kMaxFds = 65536;
char* g_paths[kMaxFds];
std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
std::atomic<int> g_events{0};

struct Guard {
  Guard() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Guard() { g_lock.clear(std::memory_order_release); }
};

void remember(int fd, const char* path) {
  if (fd < 0 || fd >= kMaxFds || !path) return;
  Guard g;
  free(g_paths[fd]);
  g_paths[fd] = strdup(path);
}

void forget(int fd) {
  if (fd < 0 || fd >= kMaxFds) return;
  Guard g;
  free(g_paths[fd]);
  g_paths[fd] = nullptr;
}

// The path holds the text; a text ending in "$" only at its end.
bool holds(const char* path, const char* needle) {
  const size_t n = strlen(needle);
  if (n > 1 && needle[n - 1] == '$') {
    const size_t len = strlen(path);
    return len >= n - 1 && memcmp(path + len - (n - 1), needle, n - 1) == 0;
  }
  return strstr(path, needle) != nullptr;
}

bool path_holds(int fd, const char* needle) {
  if (fd < 0 || fd >= kMaxFds) return false;
  Guard g;
  return g_paths[fd] && holds(g_paths[fd], needle);
}

// True when this event is the one to stop at.
bool due(bool matches) {
  if (!matches) return false;
  const char* after = getenv("VELLUMAR_STOP_AFTER");
  const int skip = after ? atoi(after) : 0;
  return g_events.fetch_add(1) >= skip;
}

bool write_due(int fd, size_t n) {
  const char* needle = getenv("VELLUMAR_STOP_WRITE");
  return n >= 2 && needle && *needle && due(path_holds(fd, needle));
}

// Returns only when the program was stopped and then continued.
void stop() {
  if (const char* ready = getenv("VELLUMAR_STOP_READY")) {
    using Open = int (*)(const char*, int, ...);
    using Close = int (*)(int);
    const int fd = real<Open>("open")(ready, O_CREAT | O_WRONLY, 0644);
    if (fd >= 0) real<Close>("close")(fd);
    raise(SIGSTOP);
    return;
  }
  raise(SIGKILL);
  for (;;) pause();
}

mode_t mode_of(int flags, va_list args) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? static_cast<mode_t>(va_arg(args, int)) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  const int fd = real<int (*)(const char*, int, ...)>("open")(path, flags, mode);
  remember(fd, path);
  return fd;
}

int open64(const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  const int fd = real<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
  remember(fd, path);
  return fd;
}

int openat(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  const int fd = real<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
  remember(fd, path);
  return fd;
}

int openat64(int dir, const char* path, int flags, ...) {
  va_list args;
  va_start(args, flags);
  const mode_t mode = mode_of(flags, args);
  va_end(args);
  const int fd = real<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
  remember(fd, path);
  return fd;
}

int __open_2(const char* path, int flags) {
  const int fd = real<int (*)(const char*, int)>("__open_2")(path, flags);
  remember(fd, path);
  return fd;
}

int __open64_2(const char* path, int flags) {
  const int fd = real<int (*)(const char*, int)>("__open64_2")(path, flags);
  remember(fd, path);
  return fd;
}

int creat(const char* path, mode_t mode) {
  const int fd = real<int (*)(const char*, mode_t)>("creat")(path, mode);
  remember(fd, path);
  return fd;
}

FILE* fopen(const char* path, const char* mode) {
  FILE* f = real<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
  if (f) remember(fileno(f), path);
  return f;
}

FILE* fopen64(const char* path, const char* mode) {
  FILE* f = real<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
  if (f) remember(fileno(f), path);
  return f;
}

int close(int fd) {
  forget(fd);
  return real<int (*)(int)>("close")(fd);
}

int fclose(FILE* f) {
  if (f) forget(fileno(f));
  return real<int (*)(FILE*)>("fclose")(f);
}

ssize_t write(int fd, const void* buf, size_t n) {
  auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
  if (!write_due(fd, n)) return next(fd, buf, n);
  const ssize_t first = next(fd, buf, n / 2);
  stop();
  if (first < 0) return first;
  const ssize_t rest = next(fd, static_cast<const char*>(buf) + first, n - static_cast<size_t>(first));
  return rest < 0 ? first : first + rest;
}

ssize_t pwrite(int fd, const void* buf, size_t n, off_t at) {
  auto next = real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  if (!write_due(fd, n)) return next(fd, buf, n, at);
  const ssize_t first = next(fd, buf, n / 2, at);
  stop();
  if (first < 0) return first;
  const ssize_t rest = next(fd, static_cast<const char*>(buf) + first, n - static_cast<size_t>(first), at + first);
  return rest < 0 ? first : first + rest;
}

ssize_t pwrite64(int fd, const void* buf, size_t n, off64_t at) {
  auto next = real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  if (!write_due(fd, n)) return next(fd, buf, n, at);
  const ssize_t first = next(fd, buf, n / 2, at);
  stop();
  if (first < 0) return first;
  const ssize_t rest = next(fd, static_cast<const char*>(buf) + first, n - static_cast<size_t>(first), at + first);
  return rest < 0 ? first : first + rest;
}

ssize_t writev(int fd, const struct iovec* iov, int count) {
  auto next = real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  size_t total = 0;
  for (int i = 0; i < count; ++i) total += iov[i].iov_len;
  if (!write_due(fd, total)) return next(fd, iov, count);
  // Half of the bytes, the stop, then the rest.
  auto plain = real<ssize_t (*)(int, const void*, size_t)>("write");
  size_t left = total / 2, done = 0;
  bool stopped = false;
  for (int i = 0; i < count; ++i) {
    size_t at = 0;
    while (at < iov[i].iov_len) {
      if (left == 0 && !stopped) {
        stop();
        stopped = true;
        left = total;
      }
      const size_t take = iov[i].iov_len - at < left ? iov[i].iov_len - at : left;
      const ssize_t wrote = plain(fd, static_cast<const char*>(iov[i].iov_base) + at, take);
      if (wrote <= 0) return done ? static_cast<ssize_t>(done) : wrote;
      at += static_cast<size_t>(wrote);
      done += static_cast<size_t>(wrote);
      left -= static_cast<size_t>(wrote);
    }
  }
  return static_cast<ssize_t>(done);
}

size_t fwrite(const void* buf, size_t size, size_t count, FILE* f) {
  auto next = real<size_t (*)(const void*, size_t, size_t, FILE*)>("fwrite");
  if (!f || !write_due(fileno(f), size * count)) return next(buf, size, count, f);
  const size_t total = size * count;
  const size_t first = next(buf, 1, total / 2, f);
  real<int (*)(FILE*)>("fflush")(f);
  stop();
  const size_t rest = next(static_cast<const char*>(buf) + first, 1, total - first, f);
  return size ? (first + rest) / size : 0;
}

ssize_t copy_file_range(int in, off64_t* in_at, int out, off64_t* out_at, size_t n, unsigned flags) {
  auto next = real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned)>("copy_file_range");
  if (!write_due(out, n)) return next(in, in_at, out, out_at, n, flags);
  const ssize_t first = next(in, in_at, out, out_at, n / 2, flags);
  stop();
  return first;
}

ssize_t sendfile(int out, int in, off_t* at, size_t n) {
  auto next = real<ssize_t (*)(int, int, off_t*, size_t)>("sendfile");
  if (!write_due(out, n)) return next(out, in, at, n);
  const ssize_t first = next(out, in, at, n / 2);
  stop();
  return first;
}

ssize_t sendfile64(int out, int in, off64_t* at, size_t n) {
  auto next = real<ssize_t (*)(int, int, off64_t*, size_t)>("sendfile64");
  if (!write_due(out, n)) return next(out, in, at, n);
  const ssize_t first = next(out, in, at, n / 2);
  stop();
  return first;
}

static bool rename_due(const char* to) {
  const char* needle = getenv("VELLUMAR_STOP_RENAME");
  return needle && *needle && to && due(holds(to, needle));
}

int rename(const char* from, const char* to) {
  if (rename_due(to)) stop();
  return real<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (rename_due(to)) stop();
  return real<int (*)(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned flags) {
  if (rename_due(to)) stop();
  return real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(from_dir, from, to_dir,
                                                                                 to, flags);
}

int link(const char* from, const char* to) {
  if (rename_due(to)) stop();
  return real<int (*)(const char*, const char*)>("link")(from, to);
}

}  // extern "C"
