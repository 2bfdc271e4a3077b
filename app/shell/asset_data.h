#pragma once
// The compiled-in front-end files as the build step writes them: Brotli streams under their
// keys ("/" + path inside the front-end folder), sorted by key, and the hash sources of the
// scripts for the page's content-security policy.
#include <cstddef>
#include <span>
#include <string_view>

namespace vellumar::app {

struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> brotli;
  std::size_t plain_size = 0;
};

// A page's own inline scripts and styles, as "'sha256-...'" sources with their kind.
struct InlineHash {
  std::string_view kind;  // "script" or "style"
  std::string_view source;
};

struct PageHashes {
  std::string_view key;
  std::span<const InlineHash> hashes;
};

struct AssetData {
  std::span<const AssetEntry> files;          // sorted by key, bytewise
  std::span<const std::string_view> scripts;  // one "'sha256-...'" per script file
  std::span<const PageHashes> pages;          // sorted by key, one per HTML file
};

}  // namespace vellumar::app
