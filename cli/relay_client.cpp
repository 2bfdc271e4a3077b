#include "cli/relay_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <mutex>

#include "core/workspace/loopback_address.h"
#include "core/workspace/transfer.h"

namespace vellumar::cli {

// Idle handles keep their connections open, so reusing a handle reuses its connection.
struct RelayClient::Pool {
  std::mutex mutex;
  std::vector<CURL*> idle;

  CURL* take() {
    {
      std::lock_guard lock(mutex);
      if (!idle.empty()) {
        CURL* h = idle.back();
        idle.pop_back();
        curl_easy_reset(h);
        return h;
      }
    }
    return curl_easy_init();
  }

  void give_back(CURL* h) {
    std::lock_guard lock(mutex);
    idle.push_back(h);
  }

  ~Pool() {
    for (CURL* h : idle) curl_easy_cleanup(h);
  }
};

namespace {

std::string failure_kind(CURL* h, CURLcode rc) {
  using workspace::TransferFailure;
  if (rc == CURLE_BAD_CONTENT_ENCODING) return "Bad Header";
  if (rc == CURLE_COULDNT_RESOLVE_PROXY) return "Dns Failed";
  const TransferFailure failure = workspace::transfer_failure_of(h, rc);
  // The relay's words are fixed: a proxy's failure is one of the network.
  if (failure == TransferFailure::proxy) return "Network Error";
  return std::string(workspace::transfer_failure_kind(failure));
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_header_space(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

struct Transfer {
  CURL* handle;
  ResponseSink& sink;
  ResponseHead head;
  bool head_given = false;
  bool reading = true;

  // Hands the head over once; gives whether the body is wanted.
  bool give_head() {
    if (!head_given) {
      head_given = true;
      curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &head.status);
      reading = sink.on_head(head);
    }
    return reading;
  }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new response (after a redirect or an interim one): only the last one counts.
    t->head = ResponseHead{};
    return line.size();
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return line.size();
  std::string name = lower(trim_header_space(line.substr(0, colon)));
  std::string value(trim_header_space(line.substr(colon + 1)));
  if (name == "mcp-session-id") t->head.session_id = value;
  if (name == "content-type") t->head.content_type = value;
  return line.size();
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  if (!t->give_head()) return 0;
  if (!t->sink.on_body(std::string_view(data, size * count))) {
    t->reading = false;
    return 0;
  }
  return size * count;
}

bool safe_header_value(std::string_view v) {
  return v.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

}  // namespace

RelayClient::RelayClient(std::unique_ptr<Pool> pool) : pool_(std::move(pool)) {}
RelayClient::~RelayClient() = default;

Result<std::unique_ptr<RelayClient>> RelayClient::create() {
  TRY(workspace::transfer_ready(false));
  auto pool = std::make_unique<Pool>();
  CURL* first = curl_easy_init();
  if (!first) return fail(curl_easy_strerror(CURLE_FAILED_INIT));
  pool->give_back(first);
  return std::unique_ptr<RelayClient>(new RelayClient(std::move(pool)));
}

std::optional<std::string> RelayClient::send(const HttpRequest& request, ResponseSink& sink) {
  CURL* h = pool_->take();
  if (!h) return "Network Error";
  std::string url(request.url);
  std::string method(request.method);
  Transfer transfer{h, sink};

  curl_slist* headers = nullptr;
  // Without this, libcurl waits for an interim answer before sending a large body.
  headers = curl_slist_append(headers, "Expect:");
  for (const auto& [name, value] : request.headers) {
    if (!safe_header_value(name) || !safe_header_value(value)) continue;
    std::string line = value.empty() ? name + ";" : name + ": " + value;
    headers = curl_slist_append(headers, line.c_str());
  }

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // A remote module is reached over https only, every redirect included.
  const char* protocols = workspace::allowed_protocols(url);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols);
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
  const std::optional<std::string> test_ca = workspace::test_ca_file(url);
  if (test_ca) curl_easy_setopt(h, CURLOPT_CAINFO, test_ca->c_str());
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, 20000L);
  // No overall limit: a stream may run long, but 600 s without a byte ends it.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 600L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  // The token goes only to the origin it was given for, never along a redirect elsewhere.
  curl_easy_setopt(h, CURLOPT_UNRESTRICTED_AUTH, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  if (method == "POST") {
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.empty() ? "" : request.body.data());
  } else {
    curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, method.c_str());
  }

  CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(headers);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);

  std::optional<std::string> failure;
  if (transfer.head_given) {
    // A response arrived; a later break only ends its body.
  } else if (rc == CURLE_OK) {
    transfer.give_head();
  } else {
    failure = failure_kind(h, rc);
  }
  pool_->give_back(h);
  return failure;
}

}  // namespace vellumar::cli
