#include "cli/command_reply.h"

#include "core/workspace/utf8.h"

namespace vellumar::cli {

std::string trim_reply_end(std::string_view text) {
  size_t keep = 0;
  for (size_t pos = 0; pos < text.size();) {
    char32_t c = workspace::utf8_next(text, pos);
    if (!workspace::is_unicode_space(c)) keep = pos;
  }
  return std::string(text.substr(0, keep));
}

}  // namespace vellumar::cli
