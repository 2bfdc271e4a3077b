/*
 * Escapes in a single pass over the input, so the ampersands of the entities it writes are not
 * escaped again.
 */
#include "core/workspace/html_escape.h"

namespace vellumar::workspace {

std::string html_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace vellumar::workspace
