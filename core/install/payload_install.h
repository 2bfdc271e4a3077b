#pragma once
// Installing the items of the payload list into their folders under <local>/Programs: each copy
// is checked against the list's digest, stamped and swapped in.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/install/manifest.h"
#include "core/install/swap.h"
#include "core/registry/install_stamp.h"
#include "platform/result.h"

namespace vellumar::install {

// The install folder name of an item: "vellumar-relay", "vellumar-node" or a catalogue tool's
// folder; none for any other name.
std::optional<std::string> tool_folder(std::string_view item_name);

struct PayloadRow {
  std::string id;
  std::filesystem::path folder;
  std::string ours;
  std::string decision;
  std::string result;
  std::optional<std::string> installed;
  bool broken = false;
  bool writes = false;
};

struct InstallReport {
  InstallOutcome outcome;
  std::string id;
  std::filesystem::path target;
};

// One row per item with an install folder, in item-name order.
std::vector<PayloadRow> payload_status(const Manifest& manifest, const std::filesystem::path& local);

// Installs the named items (all when `names` is empty); one report per item handled.
std::vector<InstallReport> payload_install(const Manifest& manifest,
                                           const std::filesystem::path& local,
                                           std::span<const std::string> names,
                                           SwapFs& fs = real_swap_fs());

// Folders recursively, every other entry copied as a file; the first error.
[[nodiscard]] Result<void> copy_tree(const std::filesystem::path& from,
                                     const std::filesystem::path& to);

// Writes "VELLUMAR.json" into a folder.
[[nodiscard]] Result<void> write_install_stamp(const std::filesystem::path& folder,
                                               const registry::InstallStamp& stamp);

}  // namespace vellumar::install
