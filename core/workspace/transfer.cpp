#include "core/workspace/transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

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
    case CURLE_TOO_MANY_REDIRECTS: return TransferFailure::too_many_redirects;
    case CURLE_WEIRD_SERVER_REPLY: return TransferFailure::bad_reply;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY: return TransferFailure::proxy;
    case CURLE_OPERATION_TIMEDOUT: return TransferFailure::timed_out;
    default: return TransferFailure::other;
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
  std::string url = request.url;
  for (int hop = 0;; ++hop) {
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
    curl_easy_setopt(h, CURLOPT_TIMEOUT, request.total_seconds);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, request.connect_seconds);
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
    if (sink.over) return failed(TransferFailure::too_large, "", outcome.status);
    if (sink.piece_error) return failed(TransferFailure::piece, *sink.piece_error, outcome.status);
    if (rc != CURLE_OK)
      return failed(failure_of(h, rc), error[0] ? std::string(error) : curl_easy_strerror(rc),
                    outcome.status);
    if (by_hand && outcome.status >= 300 && outcome.status < 400) {
      char* next = nullptr;
      curl_easy_getinfo(h, CURLINFO_REDIRECT_URL, &next);
      if (next) {
        if (hop >= request.max_redirects)
          return failed(TransferFailure::too_many_redirects, "", outcome.status);
        if (auto ok = request.hop_check(next); !ok)
          return failed(TransferFailure::hop_refused, ok.error(), outcome.status);
        url = next;
        continue;
      }
    }
    return outcome;
  }
}

std::string_view transfer_failure_kind(TransferFailure failure) {
  switch (failure) {
    case TransferFailure::bad_url: return "Bad URL";
    case TransferFailure::unsupported_scheme: return "Unknown Scheme";
    case TransferFailure::dns: return "Dns Failed";
    case TransferFailure::connect: return "Connection Failed";
    case TransferFailure::too_many_redirects: return "Too Many Redirects";
    case TransferFailure::bad_reply: return "Bad Status";
    case TransferFailure::proxy: return "Proxy failed to connect";
    default: return "Network Error";
  }
}

}  // namespace vellumar::workspace
