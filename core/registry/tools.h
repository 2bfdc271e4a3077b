#pragma once
// The catalogue of the program's own tool servers and where each is installed.
#include <filesystem>
#include <span>
#include <string>
#include <string_view>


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
}  // namespace vellumar::registry
