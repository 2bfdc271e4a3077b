#pragma once
// The remote tool relay: JSON-RPC lines on standard input and output on one side, a remote
// tool server over streamable HTTP on the other.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

namespace vellumar::cli {

struct RelayConfig {
  std::string url;  // every POST and the closing DELETE go to exactly this address
  std::optional<std::pair<std::string, std::string>> header;  // sent on every request
};

// Relays standard input to the server until input ends; 0, or 1 when the HTTP client cannot
// be prepared.
int relay_run(const RelayConfig& config);
// The same over the given streams.
int relay_run(const RelayConfig& config, std::FILE* in, std::FILE* out);

}  // namespace vellumar::cli
