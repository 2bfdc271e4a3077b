#pragma once
// Writing to a reader that has gone away must fail as an error, not end the process.

namespace vellumar::platform {

void ignore_broken_pipe();

}  // namespace vellumar::platform
