#pragma once
// What the relay writes to the agent: one compact JSON message per line, whole and flushed,
// never two interleaved.
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vellumar::cli {

class RelayOutput {
 public:
  explicit RelayOutput(std::FILE* out) : out_(out) {}
  // Writes `line` and "\n" and flushes, under the lock; write errors are ignored.
  void write_line(std::string_view line);

 private:
  std::mutex mutex_;
  std::FILE* out_;
};

// Writes one compact JSON value as one line.
void relay_write_message(RelayOutput& out, std::string_view compact);
// Writes the message, or each element of an array of messages, that a response text holds;
// text that is not JSON is dropped. The text is UTF-8 (every line the relay reads is checked);
// a message in compact form already is written as it came.
void relay_emit(RelayOutput& out, std::string_view text);
// Writes a JSON-RPC error answer for the request id (its compact text); nothing without id.
void relay_error_reply(RelayOutput& out, const std::optional<std::string>& id,
                       std::string_view message);

}  // namespace vellumar::cli
