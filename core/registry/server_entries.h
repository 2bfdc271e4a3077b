#pragma once
// Adding, replacing and removing the entry of one server name in one agent target, and telling
// whether the entry already there is the one that would be written. Everything else in the file
// stays byte for byte, and so do the members of an entry that the program does not own.
#include <filesystem>
#include <optional>
#include <span>
#include <vector>
#include <string_view>

#include "core/registry/json_text.h"
#include "core/registry/target_file.h"
#include "core/registry/registry_error.h"
#include "core/registry/write_config.h"
#include "core/workspace/config_target.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

// The configuration file, the backup this call took, and whether the file was written.
using PutResult = WriteOutcome;

// `entry` is the wanted server object in the common form ("type", "command", "args", "env",
// "url", "headers").
// `kept`: the reading read_target just made of the file; the write then starts from it instead
// of reading the file again, and takes its bytes.
[[nodiscard]] RegistryResult<PutResult> put_entries(workspace::ConfigTarget target,
                                                    const workspace::KnownDirs& dirs,
                                                    std::string_view name, const Json& entry,
                                                    KeptRead* kept = nullptr);
// Every entry of the name goes, however often it stands.
[[nodiscard]] RegistryResult<PutResult> remove_entries(workspace::ConfigTarget target,
                                                       const workspace::KnownDirs& dirs,
                                                       std::string_view name,
                                                       KeptRead* kept = nullptr);
// The same for several names in one write of the file: one result per name, in order. A name's
// own refusal fails that name alone; a name the file does not hold is no change.
std::vector<RegistryResult<PutResult>> remove_entries_each(workspace::ConfigTarget target,
                                                           const workspace::KnownDirs& dirs,
                                                           std::span<const std::string> names,
                                                           KeptRead* kept = nullptr);

// The edits the two writers make of a text, without touching any file (`read`: the one-pass
// reading of a JSON text, when the caller has it). A removal takes every entry of each name;
// one name that cannot go fails the whole edit, and `each` tells, per name, its own refusal
// and whether its removal changed the text.
[[nodiscard]] RegistryResult<TextEdit> put_entry_edit(workspace::FileFlavour flavour,
                                                      std::string_view text, std::string_view name,
                                                      const Json& entry,
                                                      const JsonScan* read = nullptr);
struct NameRemoval {
  std::optional<RegistryError> refused;
  bool changed = false;
};
[[nodiscard]] RegistryResult<TextEdit> remove_entries_edit(workspace::FileFlavour flavour,
                                                           std::string_view text,
                                                           std::span<const std::string> names,
                                                           std::span<NameRemoval> each,
                                                           const JsonScan* read = nullptr);

// Claude Code's project-scope servers, each (project folder, name) with every copy of it, in
// one write.
[[nodiscard]] RegistryResult<PutResult> remove_project_entries(
    const workspace::KnownDirs& dirs, std::span<const std::pair<std::string, std::string>> which);

// A disabled entry is never the same; members outside the flavour's list play no part.
bool entry_same(const McpEntry& existing, const Json& wanted, workspace::FileFlavour flavour);

// Deep equality of JSON values; object members compare whatever their order.
bool json_equal(const Json& a, const Json& b);

}  // namespace vellumar::registry
