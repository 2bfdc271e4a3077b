#include <string>
#include <vector>

#include "cli/mcp_launcher.h"

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  if (!words.empty() && words[0] == "mcp")
    return vellumar::cli::run_mcp(std::vector<std::string>(words.begin() + 1, words.end()));
  return 0;
}
