#pragma once
// Reading a C stream's descriptor directly, so that a reader gets what has arrived without
// waiting for a full buffer (an agent writes one line and waits for the answer) and without
// handing bytes over one by one.
#include <cstddef>
#include <cstdio>

#include "platform/result.h"

namespace vellumar::platform {

// Up to `size` bytes of what the stream's descriptor holds, waiting only while it holds none;
// 0 at its end. Nothing may have been read from the stream through the C library before.
[[nodiscard]] Result<std::size_t> read_some(std::FILE* stream, char* buffer, std::size_t size);

}  // namespace vellumar::platform
