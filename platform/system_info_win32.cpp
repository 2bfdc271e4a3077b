#include "platform/system_info.h"

namespace vellumar::platform {

std::string_view os_word() { return "windows"; }

std::string_view arch_word() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "x86";
#endif
}

bool runs_program_installer() { return true; }

}  // namespace vellumar::platform
