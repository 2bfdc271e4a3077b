#pragma once
// The tool-server check: start a server program directly (never through a shell), greet it with
// a JSON-RPC 2.0 "initialize", read its own name and version, optionally ask for its tool list,
// and stop it (with every process it started) again. One deadline bounds the whole exchange.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/workspace/version_parse.h"
#include "platform/result.h"

namespace vellumar::registry {

struct McpEntry;

// The lines written to the server, each followed by a single "\n".
inline constexpr std::string_view kProbeInitialize =
    R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"vellumar","version":"2"}}})";
inline constexpr std::string_view kProbeInitialized =
    R"({"jsonrpc":"2.0","method":"notifications/initialized"})";
inline constexpr std::string_view kProbeToolsList =
    R"({"jsonrpc":"2.0","id":2,"method":"tools/list","params":{}})";

// How long `probe_server` gives a server to answer.
inline constexpr std::chrono::seconds kProbeServerLimit{20};

struct ProbeRequest {
  std::string command;
  std::vector<std::string> args;
  // Added to the environment the child inherits from this process.
  std::vector<std::pair<std::string, std::string>> env;
  // When present, the child's PATH.
  std::optional<std::string> path;
  bool list_tools = false;
};

struct ProbeResult {
  std::string name;     // serverInfo.name when a string, else empty
  std::string version;  // serverInfo.version when a string, else empty
  std::uint64_t ms = 0;  // from just before the start until the greeting's answer
  std::optional<std::size_t> tools;  // length of result.tools of the tools/list answer
};

// True for commands that only a shell could run (".cmd", ".bat", ".ps1", any case).
bool probe_refused(std::string_view command);

// The check itself; `limit` counts from just before the start.
[[nodiscard]] Result<ProbeResult> probe_command(const ProbeRequest& request,
                                                std::chrono::milliseconds limit);
[[nodiscard]] inline Result<ProbeResult> probe_command(const ProbeRequest& request,
                                                       std::chrono::seconds limit) {
  return probe_command(request, std::chrono::milliseconds(limit));
}

// The version the entry's server reports about itself; none for an entry without a command and
// for every failure of the check.
std::optional<workspace::Version> probe_server(
    const McpEntry& entry, std::chrono::milliseconds limit = kProbeServerLimit);

}  // namespace vellumar::registry
