#pragma once
#include <string>
#include <vector>

namespace vellumar::cli {

// The tool-server launcher: the words after "mcp"; gives the process exit code. Its messages
// go to standard error, because standard output carries the JSON-RPC conversation.
int run_mcp(const std::vector<std::string>& words);

}  // namespace vellumar::cli
