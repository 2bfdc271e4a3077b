#pragma once
// What the desktop program hands its window host at start-up: product facts, the one window,
// the page's content-security policy and the embedded files. All fixed at build time.
#include <string_view>

#include "app/shell/asset_table.h"

namespace vellumar::app {

inline constexpr std::string_view kProduct = "VELLUMAR";
inline constexpr std::string_view kVersion = "2.1.5";
inline constexpr std::string_view kIdentifier = "kr.zq.vellumar";

// The page's own origin: a custom scheme answered in-process, never a local web server.
inline constexpr std::string_view kAssetScheme = "vellumar";
inline constexpr std::string_view kAssetOrigin = "vellumar://localhost";
// The origin under which the window's host receives the page's calls.
inline constexpr std::string_view kIpcOrigin = "ipc://localhost";

inline constexpr std::string_view kPolicyBase =
    "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src ipc:";

struct WindowConfig {
  std::string_view label = "main";
  std::string_view title = kProduct;
  std::string_view page = "index.html";
  int width = 1100, height = 720;
  int min_width = 900, min_height = 560;
};

struct AppContext {
  std::string_view product = kProduct;
  std::string_view version = kVersion;
  std::string_view identifier = kIdentifier;
  WindowConfig window;
  std::string policy;  // kPolicyBase, one blank and kIpcOrigin
  AssetTable assets;
};

// Assembles the context once, before the window exists.
AppContext build_context(const AssetData& files);

}  // namespace vellumar::app
