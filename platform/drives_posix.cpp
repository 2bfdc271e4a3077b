#include "platform/drives.h"

namespace vellumar::platform {

std::vector<std::filesystem::path> drive_roots() { return {}; }

}  // namespace vellumar::platform
