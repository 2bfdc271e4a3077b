#include "core/install/http_client.h"

#include <memory>
#include <mutex>
#include <optional>

#include <curl/curl.h>
#include <fmt/format.h>

namespace vellumar::install {
namespace {

// libcurl is set up once, on first use, so commands without HTTP never pay for it.
Result<void> curl_ready() {
  static std::once_flag once;
  static CURLcode code = CURLE_OK;
  std::call_once(once, [] { code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (code != CURLE_OK) return fail(curl_easy_strerror(code));
  return {};
}

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};

struct Sink {
  std::string* body;
  size_t max;
  const HttpClient::PieceSink* piece = nullptr;
  CURL* curl = nullptr;
  bool over = false;
  std::optional<std::string> piece_error;
};

size_t on_data(char* p, size_t size, size_t n, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * n;
  if (sink->piece) {
    // Redirect and error bodies are not the content asked for.
    long status = 0;
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300) return len;
    if (auto r = (*sink->piece)(std::string_view(p, len)); !r) {
      sink->piece_error = r.error();
      return 0;
    }
    return len;
  }
  if (sink->body->size() + len > sink->max) {
    sink->body->append(p, sink->max - sink->body->size());
    sink->over = true;
    return 0;
  }
  sink->body->append(p, len);
  return len;
}

}  // namespace

std::expected<HttpReply, HttpError> HttpClient::get(std::string_view url, const HopCheck& hop_ok,
                                                    size_t max_body) const {
  return fetch(url, hop_ok, max_body, nullptr);
}

std::expected<HttpReply, HttpError> HttpClient::get_pieces(std::string_view url,
                                                           const HopCheck& hop_ok,
                                                           const PieceSink& piece) const {
  return fetch(url, hop_ok, static_cast<size_t>(-1), &piece);
}

std::expected<HttpReply, HttpError> HttpClient::fetch(std::string_view first_url,
                                                      const HopCheck& hop_ok, size_t max_body,
                                                      const PieceSink* piece) const {
  if (auto ready = curl_ready(); !ready) return std::unexpected(HttpError{HttpError::request, ready.error()});
  std::string url(first_url);
  for (int hop = 0;; ++hop) {
    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return std::unexpected(HttpError{HttpError::request, "HTTP 를 준비하지 못했습니다"});
    HttpReply reply;
    CURL* c = curl.get();
    Sink sink{&reply.body, max_body, piece, c};
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connect_seconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, total_seconds);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_data);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    CURLcode rc = curl_easy_perform(c);
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply.status);
    if (sink.over) return std::unexpected(HttpError{HttpError::too_large, "너무 큽니다"});
    if (sink.piece_error) return std::unexpected(HttpError{HttpError::body, *sink.piece_error});
    if (rc != CURLE_OK) {
      std::string text = errbuf[0] ? errbuf : curl_easy_strerror(rc);
      // Once a status line came back the failure happened while the body was read.
      return std::unexpected(HttpError{reply.status ? HttpError::body : HttpError::request, text});
    }
    if (reply.status >= 300 && reply.status < 400) {
      char* next = nullptr;
      curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next);
      if (next) {
        if (hop >= max_redirects)
          return std::unexpected(HttpError{HttpError::request, "넘겨주기(redirect)가 너무 많습니다"});
        if (auto ok = hop_ok(next); !ok) return std::unexpected(HttpError{HttpError::request, ok.error()});
        url = next;
        continue;
      }
    }
    if (reply.status >= 400)
      return std::unexpected(HttpError{HttpError::request, fmt::format("HTTP {}", reply.status)});
    return reply;
  }
}

Result<HttpClient> timed_agent(long seconds) {
  TRY(curl_ready());
  HttpClient client;
  client.connect_seconds = 15;
  client.total_seconds = seconds;
  return client;
}

}  // namespace vellumar::install
