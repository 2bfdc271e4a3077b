#include "testsupport/fake_agent_spawn.h"

#include <fcntl.h>
#include <spawn.h>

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

}  // namespace vellumar::testing
