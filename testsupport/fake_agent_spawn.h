#pragma once
// How the stand-in program starts a process of its own the way a shell's "cmd &" does: in the
// same process tree (so that ending the tree ends it too), sharing standard output and error.
#include <filesystem>

namespace vellumar::testing {

// Starts `program` without arguments and without waiting; its process id, or -1.
long start_in_same_tree(const std::filesystem::path& program);

}  // namespace vellumar::testing
