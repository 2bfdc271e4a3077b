#pragma once
// Facts about the running process.
namespace vellumar::platform {

// The operating system's id of this process.
long this_process_id();

}  // namespace vellumar::platform
