#pragma once
// The catalogue of the program's own tool servers, where each is installed, which version is
// installed, and the rows of the tools update table. Nothing here writes to disk.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry/pin.h"
#include "core/workspace/version_parse.h"

namespace vellumar::registry {

struct ToolSpec {
  std::string_view id;
  std::string_view label;
  std::string_view folder;  // under the tools root "Programs"
  unsigned char shipped;    // 1 for the tools the payload always carries
};

// The six tools, in catalogue order.
std::span<const ToolSpec> tool_specs();
const ToolSpec* tool_by_id(std::string_view id);

// <local>/Programs/<folder>.
std::filesystem::path tool_dir(const ToolSpec& tool, const std::filesystem::path& local);
// The tool's entry file below `tool_dir`, as a relative path.
std::filesystem::path tool_entry_file(const ToolSpec& tool);
bool tool_entry_exists(const ToolSpec& tool, const std::filesystem::path& local);

// The top-level "version" text of a JSON file, parsed; none for anything else.
std::optional<workspace::Version> json_file_version(const std::filesystem::path& file);
// The highest version among "<package>-<version>.dist-info" folders in the Python folder's
// Lib/site-packages.
std::optional<workspace::Version> python_package_version(const std::filesystem::path& python,
                                                         std::string_view package);

std::optional<workspace::Version> tool_installed_version(const ToolSpec& tool,
                                                         const std::filesystem::path& local);

enum class ToolState { not_installed = 0, update_needed = 1, version_unknown = 2, up_to_date = 3,
                       higher_kept = 4 };

// `installed` is the version shown for state 4.
std::string tool_state_label(ToolState state, bool broken,
                             const std::optional<workspace::Version>& installed = std::nullopt);
// The state of an installed copy against an allowed version.
ToolState tool_state(bool folder_missing, const std::optional<workspace::Version>& installed,
                     const workspace::Version& allowed);
// major.minor.patch
std::string version_text(const workspace::Version& v);

struct ToolStatusRow {
  std::string id;
  std::string label;
  std::string status;
  std::optional<std::string> package;
  std::optional<std::string> installed;
  std::optional<std::string> allowed;
  std::optional<std::string> from;
  bool can_update = false;
};

// One row for each of the updatable tools hwpx, claude-hands, kakao-pc, in this order.
std::vector<ToolStatusRow> tools_status(const std::filesystem::path& local,
                                        std::span<const PinEntry> pins);

}  // namespace vellumar::registry
