/*
 * Finds a compiled-in file by binary search over the sorted keys and decompresses its Brotli
 * stream into a new string. An unknown key and a stream that fails to decode both end as nullopt,
 * so callers can't tell them apart.
 */
#include "app/shell/asset_table.h"

#include <algorithm>

#include <brotli/decode.h>

namespace vellumar::app {

std::optional<std::string> brotli_decode(std::span<const unsigned char> stream,
                                         std::size_t size_hint) {
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::string out;
  // Only a reservation: a wrong or zero hint costs reallocations but doesn't change the result.
  out.reserve(size_hint);
  const uint8_t* next_in = stream.data();
  std::size_t avail_in = stream.size();
  uint8_t buffer[4096];
  BrotliDecoderResult r;
  do {
    uint8_t* next_out = buffer;
    std::size_t avail_out = sizeof buffer;
    r = BrotliDecoderDecompressStream(state, &avail_in, &next_in, &avail_out, &next_out, nullptr);
    // avail_out is the unused rest of the buffer; if 3996 of 4096 bytes remain, 100 are appended.
    out.append(reinterpret_cast<const char*>(buffer), sizeof buffer - avail_out);
  } while (r == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  // Freed before the result is judged, so both returns below release it.
  BrotliDecoderDestroyInstance(state);
  // Input left over after the end of the stream counts as damage as well.
  if (r != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  return out;
}

std::optional<std::string> AssetTable::find(std::string_view key) const {
  auto files = data_->files;
  auto it = std::lower_bound(files.begin(), files.end(), key,
                             [](const AssetEntry& e, std::string_view k) { return e.key < k; });
  if (it == files.end() || it->key != key) return std::nullopt;
  return brotli_decode(it->brotli, it->plain_size);
}

std::vector<InlineHash> AssetTable::hashes_for(std::string_view page_key) const {
  std::vector<InlineHash> out;
  for (std::string_view s : data_->scripts) out.push_back({"script", s});
  // A page without an entry gets the script hashes alone.
  for (const PageHashes& page : data_->pages)
    if (page.key == page_key) out.insert(out.end(), page.hashes.begin(), page.hashes.end());
  return out;
}

}  // namespace vellumar::app
