#include "testsupport/fake_agent_spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vellumar::testing {

// No process group of its own: a kill of the caller's group reaches it.
long start_in_same_tree(const std::filesystem::path& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

long start_in_new_session(const std::filesystem::path& program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// The stand-in program runs one thread, so a plain fork is safe here.
long start_as_daemon(const std::filesystem::path& program) {
  int report[2];
  if (::pipe(report) != 0) return -1;
  std::string path = program.string();
  char* argv[] = {path.data(), nullptr};
  const pid_t middle = ::fork();
  if (middle == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t daemon = ::fork();
    if (daemon == 0) {
      ::close(report[1]);
      const int null_fd = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(null_fd, fd);
      ::execv(path.c_str(), argv);
      ::_exit(127);
    }
    const long id = daemon;
    (void)!::write(report[1], &id, sizeof id);
    ::_exit(0);
  }
  ::close(report[1]);
  long id = -1;
  if (middle < 0 || ::read(report[0], &id, sizeof id) != sizeof id) id = -1;
  ::close(report[0]);
  if (middle > 0) ::waitpid(middle, nullptr, 0);
  return id;
}

}  // namespace vellumar::testing
