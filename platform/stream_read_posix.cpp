#include "platform/stream_read.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vellumar::platform {

Result<std::size_t> read_some(std::FILE* stream, char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(::fileno(stream), buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return fail(std::strerror(errno));
  }
}

}  // namespace vellumar::platform
