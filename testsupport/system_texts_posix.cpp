#include "testsupport/system_texts.h"

#include <cerrno>
#include <cstring>

namespace vellumar::testing {

std::string file_not_found_text() { return std::strerror(ENOENT); }

}  // namespace vellumar::testing
