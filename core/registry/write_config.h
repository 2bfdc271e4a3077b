#pragma once
// The one way configuration files of other programs are changed: read, edit, re-check, back up
// once per operation, write a temporary file, rename it over, read it back.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The program's own reading of the text about to replace `before`: the reason it refuses it, or
// none. The writer renames into place no text its check refuses.
using ConfigCheck =
    std::function<std::optional<std::string>(std::string_view before, std::string_view after)>;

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
                                                             const WriteHooks& hooks,
                                                             const ConfigCheck& check = {});

// `first`, a reading the caller has just made of the file, is taken (its bytes moved out) by
// the first pass instead of reading the file again; a change made since is found by the
// re-check like any other.
//
// A file reached through a link is written where the link leads, so the link stays. A file
// without write permission is refused untouched. After a backup, only the newest
// kKeptBackups backups of the file stay.
[[nodiscard]] RegistryResult<WriteOutcome> write_config_patch(const std::filesystem::path& path,
                                                              const ConfigPatch& patch,
                                                              const WriteHooks& hooks = {},
                                                              ConfigRead* first = nullptr,
                                                              const ConfigCheck& check = {});

// The refusal of a text the check did not take: "고친 글을 다시 읽지 못해 쓰지 않았습니다(...)".
RegistryError unreadable_edit_error(std::string_view reason);

// How many of the program's backups of one configuration file are kept, the newest.
inline constexpr size_t kKeptBackups = 5;

// The program's own backups of the file (named after it with ".bak-vellumar-", a stamp and
// maybe a counter), newest first.
std::vector<std::filesystem::path> config_backups(const std::filesystem::path& path);

// A secret that has moved into the vault leaves the program's own backups of the file too: in
// each, every string whose text is the secret, or "Bearer " and the secret, is emptied; the rest
// of each backup stays byte for byte. Nothing is done while the file itself still holds the
// secret. Gives how many backups were changed.
size_t scrub_secret_from_backups(const std::filesystem::path& path, std::string_view secret);

// Where the file really is: a link (or a chain of them) in its place is followed.
std::filesystem::path config_file_behind_links(const std::filesystem::path& path);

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
