#pragma once
// Registering one catalogue tool or one module with one agent target: build the wanted entry,
// read the target, decide, and write through the safe writer when the decision says so.
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/registry/catalogue.h"
#include "core/registry/target_file.h"
#include "core/registry/server_entries.h"
#include "core/registry/tools.h"
#include "core/workspace/config_target.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/version_parse.h"
#include "platform/result.h"

namespace vellumar::registry {

struct ConnectOutcome {
  enum class Kind {
    same = 0,             // the entry is already the one that would be written
    refreshed = 1,        // the program's own entry, rewritten
    wrote = 2,            // written; `decision` says why
    kept = 3,             // a higher version stays; `decision` says which
    no_app = 4,           // the target's agent is not on this PC
    not_installed = 5,    // the tool's files are missing
    missing_runtime = 6,  // the program the entry would start is missing: `path`
  };
  Kind kind = Kind::same;
  std::string decision;
  std::optional<PutResult> written;
  std::filesystem::path path;
};

struct ModuleOutcome {
  enum class Kind {
    wrote = 0,
    migrated = 1,         // a plain token went into the vault, the entry now runs the relay
    same = 2,
    kept_others = 3,      // an entry of that name that is not ours stays
    no_app = 4,
    missing_runtime = 5,  // `path`
    need_token = 6,       // a remote module without its token in the vault; nothing written
  };
  Kind kind = Kind::wrote;
  std::optional<PutResult> written;
  std::filesystem::path path;
};

// The version an existing server reports about itself, or none.
using EntryProbe = std::function<std::optional<workspace::Version>(const McpEntry&)>;

// The default probe starts the entry's program for the tool-server check.
[[nodiscard]] Result<ConnectOutcome> connect_tool(const ToolSpec& tool,
                                                  workspace::ConfigTarget target,
                                                  const workspace::KnownDirs& dirs,
                                                  const EntryProbe& probe = {});

[[nodiscard]] Result<ModuleOutcome> connect_module(const ModuleSpec& module,
                                                   workspace::ConfigTarget target,
                                                   const workspace::KnownDirs& dirs,
                                                   std::span<const std::filesystem::path> folders);

// Takes the law key over from an existing entry's environment into the vault, once.
void law_key_import(std::span<const McpEntry> entries);

}  // namespace vellumar::registry
