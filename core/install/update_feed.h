#pragma once
// The self-update feed "latest.json": where it is, which addresses the update path may use,
// and whether it names a newer version than the running one.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/install/http_client.h"
#include "core/workspace/loopback_address.h"
#include "platform/result.h"

namespace vellumar::install {

// The built-in feed address and the storage service's public-blob domain it lies on.
inline constexpr std::string_view kBuiltinFeedUrl =
    "https://vellumarupdates1.web.blobstore.vellumar-cdn.net/vellumar/latest.json";
inline constexpr std::string_view kPublicBlobSuffix = ".web.blobstore.vellumar-cdn.net";
// "latest.json" is a few hundred bytes; the window reads it at start and every three hours.
inline constexpr size_t kMaxLatestBytes = 4 * 1024 * 1024;

struct Latest {
  std::string version;
  std::string url;
  std::string sha256;
  std::uint64_t size = 0;
  std::vector<std::string> notes;
};

struct UpdateStatus {
  std::string current;
  std::string feed;
  std::optional<Latest> latest;
  bool newer = false;
};

// VELLUMAR_UPDATE_FEED when set to valid text (an empty value included), else the built-in one.
std::string update_feed_url();
// VELLUMAR_UPDATE_TEST is exactly "1".
bool update_test_mode();

using workspace::loopback_test_host;
using workspace::UrlParts;
// Scheme and host lower-cased beyond ASCII too, or none without "://".
std::optional<UrlParts> feed_url_parts(std::string_view url);

// No error when the update path may use `url`, given the feed address.
[[nodiscard]] Result<void> feed_url_check(std::string_view url, std::string_view feed);

// The client of the update path: the system's TLS, 60 s per request with the body.
[[nodiscard]] Result<HttpClient> feed_agent();

// Reads "latest.json" bytes; the error is the reader's description.
[[nodiscard]] Result<Latest> latest_read(std::string_view body);

// True when `version` parses and is greater than the running version.
bool newer_than_running(std::string_view version);

[[nodiscard]] Result<UpdateStatus> feed_check();

}  // namespace vellumar::install
