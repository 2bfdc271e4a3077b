#include "cli/mcp_launcher.h"

#include <cstdio>

namespace vellumar::cli {

// STUB: stands in until the launcher itself lands; it only gives the usage.
int run_mcp(const std::vector<std::string>&) {
  std::fputs("mcp law | mcp remote <이름>\n", stderr);
  return 2;
}

}  // namespace vellumar::cli
