#pragma once
// Updating a tool to the exact npm version its pin names, with the payload copy as fallback.
// Nothing is installed unless the registry's metadata and the tarball match the pin.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/install/manifest.h"
#include "core/install/swap.h"
#include "core/registry/pin.h"
#include "platform/result.h"

namespace vellumar::install {

inline constexpr std::string_view kPublicNpmRegistry = "https://registry.npmjs.org";
inline constexpr size_t kMaxTarballBytes = 314572800;  // 300 MiB
// One version's metadata is a few kilobytes; far more is no registry's answer.
inline constexpr size_t kMaxNpmMetaBytes = 8 * 1024 * 1024;

struct ToolUpdate {
  std::string id;
  std::string label;
  InstallOutcome outcome;
  std::string source;  // "npm", "설치본" or "없음"
  std::optional<std::string> note;
};

// The public registry; VELLUMAR_NPM_REGISTRY (trailing "/" removed) only in update test mode.
std::string npm_registry_address();

// A package name of the npm form ("name" or "@scope/name": lower-case letters, digits, "-",
// ".", "_", "~", not starting with "." or "_") and a version of digits, letters, ".", "+", "-".
bool npm_package_name_ok(std::string_view name);
bool npm_version_text_ok(std::string_view version);

// The tarball address rule: same host as the registry, https (http to 127.0.0.1 in test mode).
[[nodiscard]] Result<void> tarball_url_check(std::string_view tarball, std::string_view registry,
                                             bool test_mode);

// The download folders of installs, in the system temporary folder: "VELLUMAR npm <process id>
// <random>", so that a later run can tell whose they are.
inline constexpr std::string_view kNpmTempPrefix = "VELLUMAR npm ";

// Removes from `temp` the download folders that installs killed on the way left behind: those
// of this user whose process no longer runs, and those of the older form without a process id
// once they are older than any install can take. Errors are ignored.
void remove_dead_npm_folders(const std::filesystem::path& temp);

[[nodiscard]] Result<InstallOutcome> npm_install(const std::filesystem::path& local,
                                                 const registry::PinEntry& pin,
                                                 std::string_view registry, bool test_mode,
                                                 SwapFs& fs = real_swap_fs(),
                                                 size_t max_tarball = kMaxTarballBytes);

ToolUpdate tool_update(const Manifest* manifest, const std::filesystem::path& local,
                       std::string_view id, std::span<const registry::PinEntry> pins,
                       std::string_view registry, bool test_mode, SwapFs& fs = real_swap_fs());

}  // namespace vellumar::install
