#include "platform/path_list.h"

namespace vellumar::platform {

std::vector<std::string> split_path_list(std::string_view list) {
  std::vector<std::string> pieces;
  if (list.empty()) return pieces;
  size_t start = 0;
  for (;;) {
    size_t colon = list.find(':', start);
    pieces.emplace_back(list.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return pieces;
}

}  // namespace vellumar::platform
