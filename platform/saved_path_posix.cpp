#include "platform/saved_path.h"

namespace vellumar::platform {

const char* saved_path_key(SavedPathScope scope) {
  return scope == SavedPathScope::User
             ? "HKCU\\Environment"
             : "HKLM\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment";
}

// No registry here: the environment's PATH is the only path list.
std::optional<std::string> saved_path_query(SavedPathScope) { return std::nullopt; }

}  // namespace vellumar::platform
