#include "platform/path_list.h"

namespace vellumar::platform {

std::vector<std::string> split_path_list(std::string_view list) {
  std::vector<std::string> pieces;
  if (list.empty()) return pieces;
  size_t start = 0;
  for (;;) {
    size_t sep = list.find(kPathListSeparator, start);
    pieces.emplace_back(list.substr(start, sep == std::string_view::npos ? sep : sep - start));
    if (sep == std::string_view::npos) break;
    start = sep + 1;
  }
  return pieces;
}

}  // namespace vellumar::platform
