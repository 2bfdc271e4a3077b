#pragma once
// The one place that drives the transfer library: its setup, the options every request shares
// (no signals, an error buffer, the allowed schemes, time limits) and the response handling
// (headers, a body cap, bodies handed on in pieces, redirects checked hop by hop). The clients
// of each subsystem sit on top and phrase the failures their own way.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/result.h"

namespace vellumar::workspace {

// Sets the transfer library up on first use, so commands without network pay nothing. The
// error is its description, or "TLS support missing" when `need_tls` and it was built without.
[[nodiscard]] Result<void> transfer_ready(bool need_tls = true);

using TransferCheck = std::function<Result<void>(std::string_view)>;

struct TransferRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  std::optional<std::string> body;
  const char* protocols = "http,https";  // also the only schemes a redirect may lead to
  long connect_seconds = 30;
  long total_seconds = 15;  // the whole exchange, every hop and the body included
  int max_redirects = 5;
  // When set, redirects are followed by hand and each target must pass this before it is
  // requested; otherwise the transfer library follows them itself.
  TransferCheck hop_check;
  size_t max_body = static_cast<size_t>(-1);
  // When set, the final body goes here as it arrives (bodies of statuses 300 and up are
  // skipped) instead of being kept.
  TransferCheck piece;
};

enum class TransferFailure {
  none,
  setup,               // the library or a handle could not be prepared
  bad_url,
  unsupported_scheme,  // the address or a redirect led outside `protocols`
  dns,
  connect,
  tls,                 // the secure connection could not be made or checked
  too_many_redirects,
  bad_reply,
  proxy,
  timed_out,           // the request's one deadline passed (every hop and the body count)
  other,               // any other failure of the exchange
  hop_refused,         // `hop_check` refused a redirect target; `text` is its error
  too_large,           // the body passed `max_body`
  piece                // `piece` returned an error; `text` is it
};

struct TransferOutcome {
  TransferFailure failure = TransferFailure::none;
  // The failure told in Korean, with the system's detail after it where that helps (a TLS
  // problem, a broken connection); for `hop_refused` and `piece` the text they gave.
  std::string text;
  long status = 0;   // of the last response seen, 0 before any status line
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // of the final response, lower case
};

// The certificate file that the test switch VELLUMAR_TEST_CA names, for a transfer that starts
// at an address on 127.0.0.1: such a transfer trusts it instead of the system's store, so that
// tests can run TLS servers of their own. Like the feeds' switch it needs no test vault: it can
// vouch for nothing but a server on the loopback host. None otherwise.
std::optional<std::string> test_ca_file(std::string_view url);

// Any answer of the server ends with `failure == none`, whatever its status.
TransferOutcome transfer(const TransferRequest& request);

// The kind of failure of a transfer library handle (a CURL*) that ended with the code `rc`
// (a CURLcode), for the clients that drive a handle of their own.
TransferFailure transfer_failure_of(void* handle, int rc);

// The short name of a failure's kind, as replies show it ("Connection Failed", "Dns Failed",
// "Network Error", ...), instead of the library's long description.
std::string_view transfer_failure_kind(TransferFailure failure);

}  // namespace vellumar::workspace
