#include "platform/stream_read.h"

#include <io.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace vellumar::platform {

Result<std::size_t> read_some(std::FILE* stream, char* buffer, std::size_t size) {
  // The console program puts its standard streams in binary mode, so bytes come as they are.
  const int n = ::_read(::_fileno(stream), buffer,
                        static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (n >= 0) return static_cast<std::size_t>(n);
  return fail(std::strerror(errno));
}

}  // namespace vellumar::platform
