#include "core/registry/utf8.h"

namespace vellumar::registry {

bool is_blank_text(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    // An ill-formed byte reads as U+FFFD, which is no white space.
    if (!workspace::is_unicode_space(workspace::utf8_next(s, pos))) return false;
  }
  return true;
}

}  // namespace vellumar::registry
