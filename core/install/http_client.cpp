#include "core/install/http_client.h"

#include <fmt/format.h>

#include "core/workspace/transfer.h"

namespace vellumar::install {

using workspace::TransferFailure;

std::expected<HttpReply, HttpError> HttpClient::get(std::string_view url, const HopCheck& hop_ok,
                                                    BodyCap cap) const {
  return fetch(url, hop_ok, cap.bytes, nullptr);
}

std::expected<HttpReply, HttpError> HttpClient::get_pieces(std::string_view url,
                                                           const HopCheck& hop_ok,
                                                           const PieceSink& piece) const {
  return fetch(url, hop_ok, static_cast<size_t>(-1), &piece);
}

std::expected<HttpReply, HttpError> HttpClient::fetch(std::string_view url,
                                                      const HopCheck& hop_ok, size_t max_body,
                                                      const PieceSink* piece) const {
  if (auto ready = workspace::transfer_ready(false); !ready)
    return std::unexpected(HttpError{HttpError::request, ready.error()});
  workspace::TransferRequest request;
  request.url = std::string(url);
  request.connect_seconds = connect_seconds;
  request.total_seconds = total_seconds;
  request.max_redirects = max_redirects;
  request.hop_check = [&hop_ok](std::string_view next) { return hop_ok(next); };
  request.max_body = max_body;
  if (piece) request.piece = *piece;
  workspace::TransferOutcome outcome = workspace::transfer(request);
  switch (outcome.failure) {
    case TransferFailure::none: break;
    case TransferFailure::setup:
      return std::unexpected(HttpError{HttpError::request, "HTTP 를 준비하지 못했습니다"});
    case TransferFailure::too_large:
      return std::unexpected(HttpError{HttpError::too_large, outcome.text});
    case TransferFailure::piece:
      return std::unexpected(HttpError{HttpError::body, outcome.text});
    case TransferFailure::too_many_redirects:
    case TransferFailure::hop_refused:
      return std::unexpected(HttpError{HttpError::request, outcome.text});
    default:
      // Once a status line came back the failure happened while the body was read.
      return std::unexpected(
          HttpError{outcome.status ? HttpError::body : HttpError::request, outcome.text});
  }
  if (outcome.status >= 400)
    return std::unexpected(
        HttpError{HttpError::request, fmt::format("서버가 HTTP {} 로 답했습니다", outcome.status)});
  return HttpReply{outcome.status, std::move(outcome.body)};
}

Result<HttpClient> timed_agent(long seconds) {
  TRY(workspace::transfer_ready(false));
  HttpClient client;
  client.connect_seconds = 15;
  client.total_seconds = seconds;
  return client;
}

}  // namespace vellumar::install
