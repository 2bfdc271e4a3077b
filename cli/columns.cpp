#include "cli/columns.h"

#include "core/workspace/utf8.h"

namespace vellumar::cli {

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  for (std::size_t n = workspace::utf8_length(text); n < width; ++n) out += ' ';
  return out;
}

}  // namespace vellumar::cli
