#pragma once
// A console program interrupted while a child runs (Ctrl-C, its terminal closing, a plain
// kill): the child's whole tree is ended first, then the program ends as the interrupt would
// have ended it. Children run in process groups of their own, so the terminal's interrupt
// reaches only this program; without this a child would run on unattended.

namespace vellumar::platform {

class InterruptEndsTree {
 public:
  // Takes over the interrupt until destroyed; one guard at a time per process.
  InterruptEndsTree();
  // Gives the interrupt back as it was.
  ~InterruptEndsTree();
  InterruptEndsTree(const InterruptEndsTree&) = delete;
  InterruptEndsTree& operator=(const InterruptEndsTree&) = delete;

  // The child whose tree an interrupt ends from now on; 0 for none.
  void watch(int pid);
};

// Holds back, on this thread, the interrupts that `InterruptEndsTree` handles, for as long as it
// lives: one that comes while a child starts waits until its id is watched, instead of ending
// this program while the child runs on unwatched. Children start with no signal held.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

}  // namespace vellumar::platform
