#pragma once
// The state of one agent configuration file as read, and the server entries it holds.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry/config_io.h"
#include "core/registry/json_scan.h"
#include "core/registry/json_text.h"
#include "core/registry/registry_error.h"
#include "core/workspace/config_target.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct McpEntry {
  std::string name;
  std::optional<std::string> command;
  std::vector<std::string> args;
  std::vector<std::string> env_keys;  // names only; values are never copied
  std::optional<std::string> url_host;
  bool disabled = false;
  // The whole server object as read, members in order; for the writers, never reported.
  std::shared_ptr<const Json> raw_value;
  const Json& raw() const;
};

struct TargetFile {
  workspace::ConfigTarget target = workspace::ConfigTarget::ClaudeCode;
  std::string label;
  std::filesystem::path path;
  bool app_present = false;
  bool exists = false;
  std::uint64_t bytes = 0;
  bool bom = false;
  bool crlf = false;
  std::vector<McpEntry> entries;
  std::optional<std::string> error;
};

// Never fails: problems go into `error`.
TargetFile read_target(workspace::ConfigTarget target, const workspace::KnownDirs& dirs);

// A reading kept for the write that follows in the same run, so that the file is read and
// parsed once: its bytes and, for a JSON file, the spans the editors need. Filled only when the
// file was read and understood.
struct KeptRead {
  std::optional<ConfigRead> file;
  std::optional<JsonScan> json;
};
TargetFile read_target(workspace::ConfigTarget target, const workspace::KnownDirs& dirs,
                       KeptRead* keep);

// The bytes as text, or the read error "UTF-8 이 아닙니다".
[[nodiscard]] RegistryResult<std::string> check_utf8(std::string bytes);
// The same check without taking the bytes: the error, or none.
std::optional<RegistryError> utf8_error(std::string_view bytes);

[[nodiscard]] RegistryResult<std::vector<McpEntry>> parse_entries(workspace::FileFlavour flavour,
                                                                 std::string_view text);

McpEntry entry_from_value(std::string_view name, const Json& object);

// The host (and port) of a server address: what follows "://", up to "/", "?" or "#", after
// the last "@".
std::string url_host(std::string_view url);

// Claude Code's servers of one project folder (projects["<folder>"].mcpServers): Claude Code
// starts them when it runs in that folder.
struct ProjectEntry {
  std::string project;
  McpEntry entry;
};
// Every project's, in file order; none for a text that does not read.
std::vector<ProjectEntry> claude_project_entries(std::string_view text);

// The first entry of that name, byte for byte, or null.
const McpEntry* entry_by_name(const std::vector<McpEntry>& entries, std::string_view name);

}  // namespace vellumar::registry
