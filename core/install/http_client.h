#pragma once
// The HTTP client of the install and update paths (libcurl with the system's TLS). Redirects are
// followed by hand so that every hop can be checked before it is requested.
#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::install {

struct HttpReply {
  long status = 0;
  std::string body;
};

struct HttpError {
  enum Kind {
    request,   // no reply, or an error status
    body,      // the reply broke off while its body was read
    too_large  // the body was longer than allowed
  } kind = request;
  std::string text;
};

// Gives no error when the program may request the address (each redirect target included).
using HopCheck = std::function<Result<void>(std::string_view url)>;

// How much of a body a request keeps. There is no default: every caller states the bound that
// fits what it fetches, and a body without one must be asked for by name.
struct BodyCap {
  size_t bytes;
  static constexpr BodyCap unlimited() { return BodyCap{static_cast<size_t>(-1)}; }
};

struct HttpClient {
  long connect_seconds = 30;
  long total_seconds = 60;  // the whole request, every redirect and the body included
  int max_redirects = 5;

  // GET; a body longer than `cap` ends the request, while it arrives, as a too_large error
  // (its text says the bound). A redirect whose target fails `hop_ok` ends the request with
  // that text as a request error. The texts of every other failure are Korean.
  std::expected<HttpReply, HttpError> get(std::string_view url, const HopCheck& hop_ok,
                                          BodyCap cap) const;

  // GET, handing the body to `piece` as it arrives (the reply's body stays empty). A piece
  // that returns an error ends the request with that text as a body error.
  using PieceSink = std::function<Result<void>(std::string_view piece)>;
  std::expected<HttpReply, HttpError> get_pieces(std::string_view url, const HopCheck& hop_ok,
                                                 const PieceSink& piece) const;

 private:
  std::expected<HttpReply, HttpError> fetch(std::string_view url, const HopCheck& hop_ok,
                                            size_t max_body, const PieceSink* piece) const;
};

// An HTTPS client with a 15 s connection limit and `seconds` for the whole request; the error
// is the TLS layer's description.
[[nodiscard]] Result<HttpClient> timed_agent(long seconds);

}  // namespace vellumar::install
