#pragma once
// `vellumar-cli mcp ...`: agents start the console as a tool server. Standard output carries
// the JSON-RPC conversation, so every message here goes to standard error.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::cli {

using VaultRead = std::function<std::optional<std::string>(const std::string& key)>;

// What the launcher takes from its surroundings.
struct McpSurroundings {
  std::optional<std::filesystem::path> program;  // the running program file
  VaultRead vault_get;
};

// `words` are the command-line words after "mcp"; gives the process exit code.
int run_mcp(const std::vector<std::string>& words);
int run_mcp(const std::vector<std::string>& words, const McpSurroundings& surroundings);

// The endpoint to use for a module's address: the test override when the test vault is on.
std::optional<std::string> remote_test_url(std::optional<std::string_view> address);

// The private Node runtime under the base folder.
std::filesystem::path law_node_program(const std::filesystem::path& base);

}  // namespace vellumar::cli
