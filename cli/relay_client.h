#pragma once
// The relay's HTTP client: one per relay run, shared by all forwarding threads, keeping its
// connections for reuse. Bodies are handed over as they arrive, so event streams flow.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vellumar::cli {

struct ResponseHead {
  long status = 0;
  std::optional<std::string> content_type;
  std::optional<std::string> session_id;  // "mcp-session-id", any letter case
};

class ResponseSink {
 public:
  virtual ~ResponseSink() = default;
  // Called once, when the final response's head is known; false leaves the body unread.
  virtual bool on_head(const ResponseHead& head) = 0;
  // One piece of the body; false stops reading.
  virtual bool on_body(std::string_view chunk) = 0;
};

struct HttpRequest {
  std::string_view method;  // "POST" or "DELETE"
  std::string_view url;
  // Sent in this order after the client's own. A value holding a line break or NUL is not
  // sent at all: outside text must not be able to add headers of its own.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string_view body;
};

class RelayClient {
 public:
  // The error is the system's description of why the client cannot be prepared.
  [[nodiscard]] static Result<std::unique_ptr<RelayClient>> create();
  ~RelayClient();
  RelayClient(const RelayClient&) = delete;
  RelayClient& operator=(const RelayClient&) = delete;

  // Sends one request and feeds the response to `sink`. Gives none once a response arrived,
  // else the kind of failure: "Bad URL", "Unknown Scheme", "Dns Failed", "Connection Failed",
  // "Too Many Redirects", "Bad Status", "Bad Header" or "Network Error".
  std::optional<std::string> send(const HttpRequest& request, ResponseSink& sink);

  struct Pool;

 private:
  explicit RelayClient(std::unique_ptr<Pool> pool);
  std::unique_ptr<Pool> pool_;
};

}  // namespace vellumar::cli
