#pragma once
// Forwarding one agent line to the remote tool server and writing what comes back.
#include <mutex>
#include <optional>
#include <string>

#include "cli/relay.h"
#include "cli/relay_client.h"
#include "cli/relay_output.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::cli {

// The last "mcp-session-id" the server handed out; never cleared once set.
class SessionSlot {
 public:
  std::optional<std::string> get() const {
    std::lock_guard lock(mutex_);
    return id_;
  }
  void set(std::string id) {
    std::lock_guard lock(mutex_);
    id_ = std::move(id);
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::string> id_;
};

// What the relay reads of an agent's line: the compact text of its request id (none for a
// notification, a null id or a line that is not JSON) and whether it asks to "initialize".
struct LineFacts {
  std::optional<std::string> id;
  bool initialize = false;
};
// One pass over the line; only the id is written again, and only when it is not compact.
LineFacts line_facts(std::string_view line);

// Never fails: delivery problems become JSON-RPC error answers (for lines with an id) or
// silence. The line goes to the server as it is.
void relay_forward(RelayClient& client, const RelayConfig& config, SessionSlot& session,
                   RelayOutput& out, const std::string& line, const LineFacts& facts);

// Splits a byte stream into lines ending at "\n" (an "\r" before it removed too). A line that
// is not valid UTF-8 ends the stream.
class LineSplitter {
 public:
  // Calls `on_line` for each whole line in `chunk`; false once the stream has ended.
  template <class F>
  bool feed(std::string_view chunk, F&& on_line) {
    if (ended_) return false;
    pending_.append(chunk);
    std::size_t start = 0;
    for (std::size_t nl; (nl = pending_.find('\n', scanned_)) != std::string::npos;) {
      std::string_view line(pending_.data() + start, nl - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      if (!take(line, on_line)) return false;
      start = scanned_ = nl + 1;
    }
    pending_.erase(0, start);
    scanned_ = pending_.size();
    return true;
  }
  // The last line, when the stream did not end with a line break.
  template <class F>
  void finish(F&& on_line) {
    if (!ended_ && !pending_.empty()) take(std::string_view(pending_), on_line);
    ended_ = true;
    pending_.clear();
  }

 private:
  template <class F>
  bool take(std::string_view line, F& on_line);

  std::string pending_;
  std::size_t scanned_ = 0;
  bool ended_ = false;
};

template <class F>
bool LineSplitter::take(std::string_view line, F& on_line) {
  if (!workspace::is_valid_utf8(line)) {
    ended_ = true;
    pending_.clear();
    return false;
  }
  on_line(line);
  return true;
}

}  // namespace vellumar::cli
