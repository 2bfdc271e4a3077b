#pragma once
// The one way configuration files of other programs are changed: read, edit, re-check, back up
// once per operation, write a temporary file, rename it over, read it back.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/registry/config_io.h"
#include "core/registry/registry_error.h"
#include "core/registry/text_edit.h"

namespace vellumar::registry {

struct WriteOutcome {
  bool changed = false;  // false: the edit gave the same bytes and nothing was written
  std::filesystem::path path;
  std::optional<std::filesystem::path> backup;  // taken by this call
};

// Gets the current text (an absent file reads as empty) and gives the new one.
using ConfigEdit = std::function<RegistryResult<std::string>(const std::string& text)>;
// The same with the new text as replacements of the current one: a large file is then neither
// copied in memory nor read back whole.
using ConfigPatch = std::function<RegistryResult<TextEdit>(const std::string& text)>;

[[nodiscard]] RegistryResult<WriteOutcome> write_config_file(const std::filesystem::path& path,
                                                             const ConfigEdit& edit);

// Seams for tests: the stamp in backup names, and the moments between the first read and the
// re-check, before each try of the rename and right after it, where another program's write
// or open handle can be staged.
struct WriteHooks {
  std::function<std::string()> stamp;
  std::function<void(int pass)> before_recheck;
  std::function<void()> after_rename;
  std::function<void(int attempt)> before_rename;
};

[[nodiscard]] RegistryResult<WriteOutcome> write_config_file(const std::filesystem::path& path,
                                                             const ConfigEdit& edit,
                                                             const WriteHooks& hooks);

// `first`, a reading the caller has just made of the file, is taken (its bytes moved out) by
// the first pass instead of reading the file again; a change made since is found by the
// re-check like any other.
[[nodiscard]] RegistryResult<WriteOutcome> write_config_patch(const std::filesystem::path& path,
                                                              const ConfigPatch& patch,
                                                              const WriteHooks& hooks = {},
                                                              ConfigRead* first = nullptr);

// The backup scope of the calling thread: inside it, a file changed several times is backed up
// once, before its first change.
void backup_scope_begin();
void backup_scope_end();
// True when the file must be backed up now (always outside a scope).
bool backup_scope_first(const std::filesystem::path& path);

// Opens a scope for its lifetime.
class BackupScope {
 public:
  BackupScope() { backup_scope_begin(); }
  ~BackupScope() { backup_scope_end(); }
  BackupScope(const BackupScope&) = delete;
  BackupScope& operator=(const BackupScope&) = delete;
};

// The temporary file's first-choice name: the file name (or "mcp" when it is not UTF-8)
// followed by ".tmp-vellumar".
std::filesystem::path config_temp_path(const std::filesystem::path& path);

}  // namespace vellumar::registry
