#pragma once
// How the stand-in program starts a process of its own the way a shell's "cmd &" does: in the
// same process tree (so that ending the tree ends it too), sharing standard output and error.
#include <filesystem>

namespace vellumar::testing {

// Starts `program` without arguments and without waiting; its process id, or -1.
long start_in_same_tree(const std::filesystem::path& program);

// The same, but the way a detached start does: in a session of its own (on Windows a process
// group of its own, without a console), its standard streams connected to nothing.
long start_in_new_session(const std::filesystem::path& program);

// The same, but as a daemon starts: through a process that starts it in a session of its own
// and ends at once, so that it has no parent left in the tree (on Windows as
// `start_in_new_session`: a process there never loses its job).
long start_as_daemon(const std::filesystem::path& program);

}  // namespace vellumar::testing
