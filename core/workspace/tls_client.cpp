#include "core/workspace/tls_client.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace vellumar::workspace {

namespace {

constexpr long kRequestSeconds = 15;
constexpr long kConnectSeconds = 30;
constexpr long kMaxRedirects = 5;

// Empty when the library is ready, else the description of what failed.
const std::string& global_init_error() {
  static std::once_flag once;
  static std::string error;
  std::call_once(once, [] {
    if (CURLcode rc = curl_global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
      error = curl_easy_strerror(rc);
      return;
    }
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (!info || !(info->features & CURL_VERSION_SSL) || !info->ssl_version)
      error = "TLS support missing";
  });
  return error;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

std::string trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n'))
    s.remove_suffix(1);
  return std::string(s);
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<std::string*>(user)->append(data, size * count);
  return size * count;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* headers = static_cast<std::vector<std::pair<std::string, std::string>>*>(user);
  std::string_view line(data, size * count);
  // Each response of a redirect chain starts with its status line: keep only the last one's.
  if (line.starts_with("HTTP/")) {
    headers->clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    headers->emplace_back(lower(trim(line.substr(0, colon))), trim(line.substr(colon + 1)));
  }
  return size * count;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers)
    if (name == lower_name) return value;
  return std::nullopt;
}

Result<HttpsClient> tls_client() { return tls_client(std::chrono::seconds(kRequestSeconds)); }

Result<HttpsClient> tls_client(std::chrono::seconds request_limit) {
  if (const std::string& error = global_init_error(); !error.empty())
    return fail(fmt::format("보안 연결을 준비하지 못했습니다({})", error));
  return HttpsClient(request_limit);
}

Result<HttpResponse> HttpsClient::send(const HttpRequest& request) const {
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(fmt::format("보안 연결을 준비하지 못했습니다({})", "curl_easy_init"));
  CURL* h = curl.get();

  HttpResponse response;
  char error[CURL_ERROR_SIZE] = {};
  curl_slist* header_list = nullptr;
  for (const auto& line : request.headers) header_list = curl_slist_append(header_list, line.c_str());
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(header_list,
                                                                      curl_slist_free_all);

  curl_easy_setopt(h, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, static_cast<long>(request_limit_.count()));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Web requests only: no file://, no other schemes, also not through a redirect.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &response.body);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &response.headers);
  if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  if (request.body) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body->data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
  }
  if (request.method != "GET" && !(request.method == "POST" && request.body))
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());

  if (CURLcode rc = curl_easy_perform(h); rc != CURLE_OK)
    return fail(error[0] ? std::string(error) : std::string(curl_easy_strerror(rc)));
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
  return response;
}

Result<HttpResponse> HttpsClient::get(const std::string& url,
                                      std::vector<std::string> headers) const {
  return send(HttpRequest{"GET", url, std::move(headers), std::nullopt});
}

}  // namespace vellumar::workspace
