#pragma once
// Whether a run of ours that named a leftover after its process id is still running, so that
// what it left is removed only once it is gone.
namespace vellumar::platform {

// False only when no process of that id runs now (a process of another user counts as running).
bool pid_alive(long pid);

}  // namespace vellumar::platform
