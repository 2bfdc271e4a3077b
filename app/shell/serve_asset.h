#pragma once
// Answering one request of the page's asset scheme from the compiled-in files.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/shell/asset_table.h"

namespace vellumar::app {

struct AssetResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
  std::string body;

  // The value of a header, or empty.
  std::string header(std::string_view name) const;
};

// The lookup key of a request URL: cut at "?" or "#", the path after the origin, one trailing
// "/" dropped, percent-decoded, components joined by "/" ("." dropped, ".." kept), and
// "/index.html" for an empty path.
std::string asset_key_of(std::string_view url, std::string_view origin);

// The content type for the requested name, examining the bytes where the extension does not
// decide alone.
std::string content_type_for(std::string_view key, std::string_view bytes);

// The policy text with the hashes added by kind to "script-src" and "style-src".
std::string page_policy(std::string_view policy, const std::vector<InlineHash>& hashes);

// Status 200 with the file (or the page when nothing matches), or 500 "asset not found: ...".
AssetResponse serve_asset(const AssetTable& table, std::string_view url, std::string_view origin,
                          std::string_view policy);

}  // namespace vellumar::app
