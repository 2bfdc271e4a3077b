#include "core/workspace/transfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include <fmt/format.h>

#include "core/workspace/bounded_read.h"
#include "core/workspace/loopback_address.h"
#include "core/workspace/text_utf8.h"
#include "platform/env.h"

namespace vellumar::workspace {

namespace {

struct Setup {
  std::string init_error;
  bool tls = false;
};

const Setup& setup() {
  static std::once_flag once;
  static Setup s;
  std::call_once(once, [] {
    if (CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
      s.init_error = curl_easy_strerror(rc);
      return;
    }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    s.tls = info && (info->features & CURL_VERSION_SSL) && info->ssl_version;
  });
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

struct Sink {
  const TransferRequest* request;
  TransferOutcome* outcome;
  CURL* curl;
  bool over = false;
  std::optional<std::string> piece_error;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  size_t len = size * count;
  if (sink->request->piece) {
    // Redirect and error bodies are not the content asked for.
    long status = 0;
    curl_easy_getinfo(sink->curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 300) return len;
    if (auto r = sink->request->piece(std::string_view(data, len)); !r) {
      sink->piece_error = r.error();
      return 0;
    }
    return len;
  }
  std::string& body = sink->outcome->body;
  if (body.size() + len > sink->request->max_body) {
    sink->over = true;
    return 0;
  }
  body.append(data, len);
  return len;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
  std::string_view line(data, size * count);
  // Each response of a redirect chain starts with its status line: keep only the last one's.
  if (line.starts_with("HTTP/")) {
    headers->clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    headers->emplace_back(ascii_lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
  }
  return size * count;
}

TransferFailure failure_of(CURL* h, CURLcode rc) {
  if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
    // Also what the library says of an answer that is no HTTP: the scheme was fine once a
    // connection stood.
    char* ip = nullptr;
    curl_easy_getinfo(h, CURLINFO_PRIMARY_IP, &ip);
    if (ip && *ip) return TransferFailure::bad_reply;
  }
  switch (rc) {
    case CURLE_URL_MALFORMAT: return TransferFailure::bad_url;
    case CURLE_UNSUPPORTED_PROTOCOL: return TransferFailure::unsupported_scheme;
    case CURLE_COULDNT_RESOLVE_HOST: return TransferFailure::dns;
    case CURLE_COULDNT_CONNECT: return TransferFailure::connect;
    case CURLE_OPERATION_TIMEDOUT: return TransferFailure::timed_out;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_USE_SSL_FAILED: return TransferFailure::tls;
    case CURLE_TOO_MANY_REDIRECTS: return TransferFailure::too_many_redirects;
    case CURLE_WEIRD_SERVER_REPLY: return TransferFailure::bad_reply;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY: return TransferFailure::proxy;
    default: return TransferFailure::other;
  }
}

// The host (with its port) of the hop that failed, for the texts that name where.
std::string host_of(std::string_view url) {
  auto parts = url_parts(url);
  return parts ? parts->host : std::string(url);
}

// The library's own detail, in the texts where it tells a technician more than ours does.
std::string detail_of(CURLcode rc, const char* buffer) {
  return buffer[0] ? std::string(buffer) : std::string(curl_easy_strerror(rc));
}

std::string failure_text(TransferFailure failure, CURLcode rc, const char* buffer,
                         std::string_view url, long total_seconds) {
  switch (failure) {
    case TransferFailure::bad_url: return "주소를 읽지 못했습니다";
    case TransferFailure::unsupported_scheme: return "이 형식의 주소로는 받지 않습니다";
    case TransferFailure::dns: return fmt::format("서버 이름({})을 찾지 못했습니다", host_of(url));
    case TransferFailure::connect:
      return fmt::format("서버({})에 연결하지 못했습니다", host_of(url));
    case TransferFailure::timed_out:
      return fmt::format("{}초 안에 끝나지 않았습니다", total_seconds);
    case TransferFailure::tls:
      return fmt::format("보안 연결(TLS)을 맺지 못했습니다: {}", detail_of(rc, buffer));
    case TransferFailure::too_many_redirects: return "넘겨주기(redirect)가 너무 많습니다";
    case TransferFailure::bad_reply: return "서버의 답이 HTTP 가 아닙니다";
    case TransferFailure::proxy:
      return fmt::format("프록시에 연결하지 못했습니다: {}", detail_of(rc, buffer));
    default:
      if (rc == CURLE_GOT_NOTHING) return "서버가 아무 답도 하지 않고 연결을 끊었습니다";
      return fmt::format("연결이 중간에 끊겼습니다: {}", detail_of(rc, buffer));
  }
}

TransferOutcome failed(TransferFailure failure, std::string text, long status = 0) {
  TransferOutcome outcome;
  outcome.failure = failure;
  outcome.text = std::move(text);
  outcome.status = status;
  return outcome;
}

}  // namespace

std::optional<std::string> test_ca_file(std::string_view url) {
  auto parts = url_parts(url);
  if (!parts || !loopback_test_host(parts->host)) return std::nullopt;
  auto file = platform::get_env("VELLUMAR_TEST_CA");
  if (!file || file->empty()) return std::nullopt;
  return file;
}

Result<void> transfer_ready(bool need_tls) {
  const Setup& s = setup();
  if (!s.init_error.empty()) return fail(s.init_error);
  if (need_tls && !s.tls) return fail("TLS support missing");
  return {};
}

TransferOutcome transfer(const TransferRequest& request) {
  if (auto ready = transfer_ready(false); !ready)
    return failed(TransferFailure::setup, ready.error());
  const bool by_hand = static_cast<bool>(request.hop_check);
  const std::optional<std::string> ca = test_ca_file(request.url);
  // One deadline for the whole request: each redirect followed by hand gets only what is left
  // of it, so hops cannot add their limits up.
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::seconds(request.total_seconds);
  const long connect_ms = request.connect_seconds * 1000;
  std::string url = request.url;
  for (int hop = 0;; ++hop) {
    const long left_ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left_ms <= 0)
      return failed(TransferFailure::timed_out,
                    failure_text(TransferFailure::timed_out, CURLE_OPERATION_TIMEDOUT, "", url,
                                 request.total_seconds));
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) return failed(TransferFailure::setup, "curl_easy_init");
    CURL* h = curl.get();
    TransferOutcome outcome;
    Sink sink{&request, &outcome, h};
    char error[CURL_ERROR_SIZE] = {};
    curl_slist* header_list = nullptr;
    for (const auto& line : request.headers)
      header_list = curl_slist_append(header_list, line.c_str());
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list,
                                                                        curl_slist_free_all);

    curl_easy_setopt(h, CURLOPT_URL, url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, left_ms);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, std::min(connect_ms, left_ms));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, request.protocols);
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, request.protocols);
    if (ca) curl_easy_setopt(h, CURLOPT_CAINFO, ca->c_str());
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, by_hand ? 0L : 1L);
    if (!by_hand) curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(request.max_redirects));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &outcome.headers);
    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    if (request.body) {
      curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
      curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body->size()));
    }
    if (request.method != "GET" && !(request.method == "POST" && request.body))
      curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());

    CURLcode rc = curl_easy_perform(h);
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &outcome.status);
    if (sink.over)
      return failed(TransferFailure::too_large,
                    fmt::format("답이 너무 큽니다({}까지 받습니다)", size_text(request.max_body)),
                    outcome.status);
    if (sink.piece_error) return failed(TransferFailure::piece, *sink.piece_error, outcome.status);
    if (rc != CURLE_OK) {
      const TransferFailure failure = failure_of(h, rc);
      // The connection limit also ends in a time-out, well before the request's deadline.
      if (failure == TransferFailure::timed_out && outcome.status == 0 &&
          Clock::now() + std::chrono::milliseconds(100) < deadline)
        return failed(failure,
                      fmt::format("{}초 안에 서버({})에 연결하지 못했습니다",
                                  request.connect_seconds, host_of(url)));
      return failed(failure, failure_text(failure, rc, error, url, request.total_seconds),
                    outcome.status);
    }
    if (by_hand && outcome.status >= 300 && outcome.status < 400) {
      char* next = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
      if (next) {
        if (hop >= request.max_redirects)
          return failed(TransferFailure::too_many_redirects,
                        failure_text(TransferFailure::too_many_redirects, CURLE_OK, "", url, 0),
                        outcome.status);
        if (auto ok = request.hop_check(next); !ok)
          return failed(TransferFailure::hop_refused, ok.error(), outcome.status);
        url = next;
        continue;
      }
    }
    return outcome;
  }
}

TransferFailure transfer_failure_of(void* handle, int rc) {
  return failure_of(static_cast<CURL*>(handle), static_cast<CURLcode>(rc));
}

std::string_view transfer_failure_kind(TransferFailure failure) {
  switch (failure) {
    case TransferFailure::bad_url: return "Bad URL";
    case TransferFailure::unsupported_scheme: return "Unknown Scheme";
    case TransferFailure::dns: return "Dns Failed";
    case TransferFailure::connect:
    case TransferFailure::tls: return "Connection Failed";
    case TransferFailure::too_many_redirects: return "Too Many Redirects";
    case TransferFailure::bad_reply: return "Bad Status";
    case TransferFailure::proxy: return "Proxy failed to connect";
    default: return "Network Error";
  }
}

}  // namespace vellumar::workspace
