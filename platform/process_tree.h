#pragma once
// Inside the process layer on POSIX: ending a whole process tree with system calls alone, so
// that a signal handler and a tree's keeper (a copy of this program that must not allocate)
// can do it as well as any thread.

namespace vellumar::platform::tree {

// Ends every descendant of `root`, and `root` itself with its process group when `with_root`.
// Descendants are found through their parent links in /proc: each one found is stopped at once
// so that it can start no other, and the search is repeated until a pass finds no new one with
// all found ones stopped; then all are killed together (SIGKILL). A descendant that left the
// process group or its session is found all the same, as long as a parent link leads to
// `root`: a tree's keeper, which adopts the orphans of its tree, keeps them all linked.
void end(int root, bool with_root) noexcept;

}  // namespace vellumar::platform::tree
