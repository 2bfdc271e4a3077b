#include "core/school/ical_feed.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <memory>

#include "core/workspace/text_utf8.h"
#include "core/workspace/tls_client.h"
#include "core/workspace/utf8.h"
#include "core/workspace/vault.h"

namespace vellumar::school {

namespace {

constexpr long kRequestSeconds = 20;
constexpr long kConnectSeconds = 30;
constexpr long kMaxRedirects = 5;
constexpr std::size_t kMaxBody = 10 * 1024 * 1024;
constexpr std::string_view kTooBig = "response too big for into_string";

struct Body {
  std::string bytes;
  bool too_big = false;
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<Body*>(user);
  if (body->bytes.size() + size * count > kMaxBody) {
    body->too_big = true;
    return 0;
  }
  body->bytes.append(data, size * count);
  return size * count;
}

std::string unreachable(std::string_view kind) { return fmt::format("닿지 못함({})", kind); }

std::string_view failure_kind(CURLcode rc) {
  switch (rc) {
    case CURLE_URL_MALFORMAT: return "Bad URL";
    // Only a redirect can lead to another scheme here: the address itself was checked.
    case CURLE_UNSUPPORTED_PROTOCOL: return "Insecure request attempted with https_only set";
    case CURLE_COULDNT_RESOLVE_HOST: return "Dns Failed";
    case CURLE_COULDNT_CONNECT: return "Connection Failed";
    case CURLE_TOO_MANY_REDIRECTS: return "Too Many Redirects";
    case CURLE_WEIRD_SERVER_REPLY: return "Bad Status";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_PROXY: return "Proxy failed to connect";
    default: return "Network Error";
  }
}

bool test_loopback(std::string_view lower) {
  return workspace::vault_test_mode() && lower.starts_with("http://127.0.0.1:");
}

}  // namespace

Result<std::string> ical_feed_get(const std::string& address) {
  (void)TRY(workspace::tls_client());  // prepares the transfer library once
  std::string lower = workspace::ascii_lower(address);
  if (lower.find("://") == std::string::npos) return fail(unreachable("Bad URL"));
  bool loopback = test_loopback(lower);
  if (lower.starts_with("http://") && !loopback)
    return fail(unreachable("Insecure request attempted with https_only set"));
  if (!lower.starts_with("https://") && !loopback) return fail(unreachable("Unknown Scheme"));

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return fail(fmt::format("보안 연결을 준비하지 못했습니다({})", "curl_easy_init"));
  CURL* h = curl.get();
  Body body;
  const char* protocols = loopback ? "http,https" : "https";
  curl_easy_setopt(h, CURLOPT_URL, address.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, kRequestSeconds);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  CURLcode rc = curl_easy_perform(h);
  if (body.too_big) return fail(std::string(kTooBig));
  if (rc != CURLE_OK) return fail(unreachable(failure_kind(rc)));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) return fail(fmt::format("응답 {}", status));
  return workspace::utf8_lossy(body.bytes);
}

}  // namespace vellumar::school
