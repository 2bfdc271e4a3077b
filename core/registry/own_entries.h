#pragma once
// Telling the program's own server entries from everybody else's: which texts of an entry are
// paths, whether it runs one of the program's folders or QUILLFORGE's, which tool and version it
// runs, which entries are the same tool under an old name, and the plain token an older remote
// entry carries.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry/target_file.h"
#include "core/registry/tools.h"
#include "core/workspace/config_target.h"
#include "core/workspace/version_parse.h"

namespace vellumar::registry {

// The old entry names of a tool (its id among them), compared exactly.
std::span<const std::string_view> tool_aliases(const ToolSpec& tool);

// A path text as the recognisers compare it: ASCII lower case, every "/" read as "\".
std::string path_key(std::string_view text);

// The program's own install folders: the tool folders in catalogue order, then the private
// Node runtime's and the relay's.
std::vector<std::filesystem::path> own_folders(const std::filesystem::path& local);
// The same as the roots `entry_is_ours` takes.
std::vector<std::string> own_root_prefixes(const std::filesystem::path& local);

// The command (when there is one), then every argument that holds "\" or "/".
std::vector<std::string> entry_path_args(const McpEntry& entry);
// One of those texts, lower-cased, holds "\quillforge\" or "/quillforge/".
bool entry_uses_quillforge(const McpEntry& entry);
// One of those texts, as `path_key`, begins with one of the roots (given as `path_key`s that end
// with "\").
bool entry_is_ours(std::span<const std::string> roots, const McpEntry& entry);
// The entry runs this tool from the program's install.
bool entry_launches_tool(const ToolSpec& tool, const McpEntry& entry,
                         const std::filesystem::path& local);
// The version of the program the entry runs, when its files tell it.
std::optional<workspace::Version> entry_program_version(const McpEntry& entry);

struct AliasEntries {
  std::vector<std::string> ours;    // the program's own (or QUILLFORGE's) under another name
  std::vector<std::string> others;  // an alias name that runs something else
};
// Entries that are the tool under another name, in file order; the entry under the tool's
// current name is not looked at.
AliasEntries find_alias_entries(const ToolSpec& tool, workspace::ConfigTarget target,
                                std::span<const McpEntry> entries,
                                const std::filesystem::path& local);

// The host part of an address: after the first "://", up to "/" or "?", lower-cased.
std::string remote_host(std::string_view address);
// The plain access token an existing entry of a remote module carries, when it points at the
// module's host.
std::optional<std::string> remote_entry_parts(const McpEntry& entry,
                                              std::optional<std::string_view> module_address);

}  // namespace vellumar::registry
