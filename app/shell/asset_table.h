#pragma once
// Finding and decoding one compiled-in front-end file. Nothing is cached: every lookup decodes
// its file anew.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/asset_data.h"

namespace vellumar::app {

class AssetTable {
 public:
  explicit AssetTable(const AssetData& data) : data_(&data) {}

  // The decoded bytes of the file with exactly this key, or none (also for a stream that does
  // not decode).
  std::optional<std::string> find(std::string_view key) const;

  // The script hashes followed by the page's own inline hashes, as (kind, source) pairs.
  std::vector<InlineHash> hashes_for(std::string_view page_key) const;

  const AssetData& data() const { return *data_; }

 private:
  const AssetData* data_;
};

// Decodes one whole Brotli stream; none when it is damaged or cut short.
std::optional<std::string> brotli_decode(std::span<const unsigned char> stream,
                                         std::size_t size_hint);

}  // namespace vellumar::app
