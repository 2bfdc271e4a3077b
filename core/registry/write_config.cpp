#include "core/registry/write_config.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/config_io.h"
#include "core/registry/target_file.h"
#include "core/registry/utf8.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/file_stamp.h"
#include "platform/file_open.h"
#include "platform/rename.h"
#include "platform/second_name.h"

namespace vellumar::registry {

namespace fs = std::filesystem;

namespace {

using PathKey = std::vector<fs::path::string_type>;

PathKey key_of(const fs::path& p) {
  PathKey key;
  if (p.is_absolute()) key.push_back(p.root_path().native());
  for (const auto& part : p.relative_path()) {
    if (part.empty() || part == ".") continue;
    key.push_back(part.native());
  }
  return key;
}

thread_local std::optional<std::set<PathKey>> t_scope;

std::string describe(int err) { return std::error_code(err, std::generic_category()).message(); }

std::unexpected<RegistryError> io_error(const std::string& description) {
  return std::unexpected(RegistryError::io(description));
}

// Creates a new file exclusively: an existing name, a planted link included, is never opened.
// Gives the errno on failure.
int write_new_file(const fs::path& file, const std::vector<std::string_view>& parts,
                   std::optional<fs::perms> perms) {
  errno = 0;
  FILE* raw = platform::open_file(file, "wbx");
  if (raw == nullptr) return errno != 0 ? errno : EIO;
  std::unique_ptr<FILE, int (*)(FILE*)> f(raw, &std::fclose);
  if (perms) {
    // A private file (a sign-in cache, for example) must not come out readable by others.
    std::error_code ec;
    fs::permissions(file, *perms, ec);
  }
  for (std::string_view part : parts) {
    if (std::fwrite(part.data(), 1, part.size(), f.get()) != part.size()) {
      return errno != 0 ? errno : EIO;
    }
  }
  if (std::fclose(f.release()) != 0) return errno != 0 ? errno : EIO;
  return 0;
}

// Writes under `first`, or under `first` plus "-2", "-3", ... when the name is taken.
std::expected<fs::path, std::string> write_fresh(const fs::path& first,
                                                 const std::vector<std::string_view>& parts,
                                                 std::optional<fs::perms> perms, int from = 1) {
  for (int n = from; n <= from + 999; ++n) {
    fs::path candidate = first;
    if (n > 1) candidate += fmt::format("-{}", n);
    const int err = write_new_file(candidate, parts, perms);
    if (err == 0) return candidate;
    if (err != EEXIST) {
      std::error_code ec;
      fs::remove(candidate, ec);
      return std::unexpected(describe(err));
    }
  }
  return std::unexpected(describe(EEXIST));
}

// The backup as a second name of the file about to be replaced: the rename leaves the old
// bytes under it, so a file of any size is kept without being written again. Gives none where
// the file is a link, another program holds it open (Windows) or the file system keeps no such
// names; the caller then writes a copy.
std::optional<fs::path> link_fresh(const fs::path& first, const fs::path& file, int from) {
  for (int n = from; n <= from + 999; ++n) {
    fs::path candidate = first;
    if (n > 1) candidate += fmt::format("-{}", n);
    const std::error_code ec = platform::link_second_name(file, candidate);
    if (!ec) return candidate;
    if (ec != std::errc::file_exists) return std::nullopt;
  }
  return std::nullopt;
}

// The waits between the tries of a refused rename, 1550 ms in all.
constexpr int kRenameWaitsMs[] = {25, 50, 100, 200, 400, 775};

std::string default_stamp() { return workspace::file_stamp(std::chrono::system_clock::now()); }

bool all_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// What follows "<name>.bak-vellumar-" in a backup's name: the stamp "YYYYMMDD-HHMMSS" and maybe
// "-<counter>". Gives the stamp and the counter (1 without one), by which backups are ordered.
std::optional<std::pair<std::string, unsigned long>> backup_order(std::string_view rest) {
  if (rest.size() < 15 || !all_digits(rest.substr(0, 8)) || rest[8] != '-' ||
      !all_digits(rest.substr(9, 6)))
    return std::nullopt;
  const std::string stamp(rest.substr(0, 15));
  rest.remove_prefix(15);
  if (rest.empty()) return std::pair{stamp, 1ul};
  if (rest[0] != '-' || !all_digits(rest.substr(1)) || rest.size() > 10) return std::nullopt;
  return std::pair{stamp, std::stoul(std::string(rest.substr(1)))};
}

// The program's backups beside the file (regular files only), with their stamp and counter.
struct FoundBackup {
  std::pair<std::string, unsigned long> order;
  fs::path path;
};
std::vector<FoundBackup> backups_beside(const fs::path& file) {
  const std::string prefix = file.filename().string() + ".bak-vellumar-";
  std::vector<FoundBackup> found;
  std::error_code ec;
  fs::directory_iterator it(file.has_parent_path() ? file.parent_path() : fs::path("."), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    auto order = backup_order(std::string_view(name).substr(prefix.size()));
    std::error_code type_ec;
    if (!order || !fs::is_regular_file(fs::symlink_status(it->path(), type_ec))) continue;
    found.push_back({std::move(*order), it->path()});
  }
  return found;
}

// The counter the next backup of the file with this stamp starts from.
int next_backup_counter(const fs::path& file, const std::string& stamp) {
  unsigned long highest = 0;
  for (const FoundBackup& b : backups_beside(file))
    if (b.order.first == stamp) highest = std::max(highest, b.order.second);
  return static_cast<int>(std::min<unsigned long>(highest, 100000)) + 1;
}

// Only the newest few backups of the file stay, the one just made always among them: a large
// file changed on many runs would otherwise fill the disk with copies of itself.
void prune_backups(const fs::path& file, const fs::path& made) {
  std::vector<fs::path> backups = config_backups(file);
  std::erase(backups, made);
  for (size_t i = kKeptBackups - 1; i < backups.size(); ++i) {
    std::error_code ignored;
    fs::remove(backups[i], ignored);
  }
}

std::string lock_failure(const fs::path& file, const fs::path& lock, const std::string& why) {
  return fmt::format("{} 을(를) 고치려고 잠그지 못했습니다(잠금 파일 {}: {})", file.string(),
                     lock.string(), why);
}

// The secret as it stands inside a quoted string: plain, and with JSON's escapes.
std::vector<std::string> secret_spellings(std::string_view secret) {
  std::vector<std::string> out{std::string(secret)};
  const std::string quoted = nlohmann::json(std::string(secret))
                                 .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  std::string escaped = quoted.substr(1, quoted.size() - 2);
  if (escaped != out.front()) out.push_back(std::move(escaped));
  return out;
}

// Every string of the text that is the secret, or "Bearer " and the secret, emptied; false when
// there is none.
bool scrub_secret(std::string& text, const std::vector<std::string>& forms) {
  bool changed = false;
  for (const std::string& form : forms) {
    for (const char quote : {'"', '\''}) {
      for (const std::string lead : {std::string(1, quote), std::string("Bearer ")}) {
        const std::string whole = lead + form + quote;
        for (size_t at = text.find(whole); at != std::string::npos; at = text.find(whole, at)) {
          // "Bearer " must itself open the string.
          if (lead.size() > 1 && (at == 0 || text[at - 1] != quote)) {
            at += whole.size();
            continue;
          }
          text.erase(at + lead.size(), form.size());
          at += lead.size() + 1;
          changed = true;
        }
      }
    }
  }
  return changed;
}

}  // namespace

size_t scrub_secret_from_backups(const fs::path& given, std::string_view secret) {
  if (secret.empty()) return 0;
  const fs::path path = config_file_behind_links(given);
  const std::vector<std::string> forms = secret_spellings(secret);
  auto now = read_config_retry(path);
  if (!now) return 0;
  if (now->has_value()) {
    std::string copy = std::move(**now);
    if (scrub_secret(copy, forms)) return 0;
  }
  size_t changed = 0;
  for (const fs::path& backup : config_backups(path)) {
    const FileRead read = read_file_once(backup);
    if (read.status != FileRead::Status::ok) continue;
    std::string bytes = read.bytes;
    if (!scrub_secret(bytes, forms)) continue;
    std::error_code ec;
    std::optional<fs::perms> perms;
    if (const auto st = fs::status(backup, ec); !ec) perms = st.permissions();
    // A new file renamed over the backup, never a rewrite in place: it is never half written,
    // and never readable by others when the backup was not.
    fs::path first = backup;
    first += ".tmp-vellumar";
    auto temp = write_fresh(first, {bytes}, perms);
    if (!temp) continue;
    fs::rename(*temp, backup, ec);
    if (ec) {
      fs::remove(*temp, ec);
      continue;
    }
    ++changed;
  }
  return changed;
}

RegistryError unreadable_edit_error(std::string_view reason) {
  return RegistryError::shape(
      fmt::format("고친 글을 다시 읽지 못해 쓰지 않았습니다(파일은 그대로 둠: {})", reason));
}

fs::path config_file_behind_links(const fs::path& path) {
  fs::path p = path;
  for (int hop = 0; hop < 40; ++hop) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(p, ec)) || ec) return p;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) return p;
    const fs::path next = target.is_absolute() ? target : p.parent_path() / target;
    // Its folder as the system finds it ("..", links), so that names shown stay plain.
    const fs::path folder = fs::weakly_canonical(next.parent_path(), ec);
    p = ec ? next : folder / next.filename();
  }
  return p;
}

std::vector<fs::path> config_backups(const fs::path& path) {
  std::vector<FoundBackup> found = backups_beside(config_file_behind_links(path));
  std::sort(found.begin(), found.end(),
            [](const FoundBackup& a, const FoundBackup& b) { return a.order > b.order; });
  std::vector<fs::path> out;
  for (FoundBackup& f : found) out.push_back(std::move(f.path));
  return out;
}

void backup_scope_begin() { t_scope.emplace(); }

void backup_scope_end() { t_scope.reset(); }

bool backup_scope_first(const fs::path& path) {
  if (!t_scope) return true;
  return t_scope->insert(key_of(path)).second;
}

fs::path config_temp_path(const fs::path& path) {
  const std::string name = path.filename().string();
  return path.parent_path() / ((is_valid_utf8(name) ? name : std::string("mcp")) + ".tmp-vellumar");
}

RegistryResult<WriteOutcome> write_config_file(const fs::path& path, const ConfigEdit& edit) {
  return write_config_file(path, edit, WriteHooks{});
}

RegistryResult<WriteOutcome> write_config_file(const fs::path& path, const ConfigEdit& edit,
                                               const WriteHooks& hooks, const ConfigCheck& check) {
  return write_config_patch(
      path,
      [&](const std::string& text) -> RegistryResult<TextEdit> {
        auto next = edit(text);
        if (!next) return std::unexpected(std::move(next.error()));
        return TextEdit::whole(text, std::move(*next));
      },
      hooks, nullptr, check);
}

RegistryResult<WriteOutcome> write_config_patch(const fs::path& given, const ConfigPatch& patch,
                                                const WriteHooks& hooks, ConfigRead* first,
                                                const ConfigCheck& check) {
  // A link in the file's place (a teacher keeping .claude.json elsewhere) is kept: the file is
  // changed where it leads, and the temporary file, the lock and the backups go beside it there.
  const fs::path path = config_file_behind_links(given);
  // Our own runs queue on the lock from the first read to the read-back; the agents' programs
  // do not take it, which the re-check and the read-back still catch. Without the file's folder
  // there is nothing to guard yet, and the folder is made only when there is something to write.
  // A reading handed in was made before the lock: if one of our own runs wrote meanwhile, the
  // re-check finds it and the next pass reads under the lock.
  std::optional<workspace::FileLock> held;
  const auto lock = [&]() -> RegistryResult<void> {
    const std::string busy = workspace::lock_busy_text(path);
    auto taken = workspace::lock_file(path, {.suffix = workspace::kForeignLockSuffix, .busy = busy});
    if (!taken) {
      if (taken.error() == busy) return io_error(busy);
      return io_error(lock_failure(
          path, workspace::lock_path_of(path, workspace::kForeignLockSuffix), taken.error()));
    }
    held = std::move(*taken);
    return {};
  };
  std::error_code folder_ec;
  if (!path.has_parent_path() || fs::is_directory(path.parent_path(), folder_ec)) {
    if (auto locked = lock(); !locked) return std::unexpected(locked.error());
  }
  for (int pass = 1;; ++pass) {
    ConfigBytes before;
    const bool handed = first != nullptr;  // checked as UTF-8 by the caller's reading
    if (handed) {
      before = first->exists ? std::optional<std::string>(std::move(first->bytes))
                             : std::optional<std::string>();
      first = nullptr;
    } else {
      before = read_config_retry(path);
    }
    if (!before) return io_error(before.error());
    const bool existed = before->has_value();
    static const std::string kEmpty;
    const std::string& text = existed ? **before : kEmpty;
    if (!handed) {
      if (auto bad = utf8_error(text)) return std::unexpected(*bad);
    }
    auto edited = patch(text);
    if (!edited) return std::unexpected(edited.error());
    if (!edited->changes(text)) return WriteOutcome{false, given, {}};
    const std::vector<std::string_view> next = edited->parts(text);
    if (check) {
      // Read back before the rename, not after: a text the reader refuses never takes the
      // file's place.
      std::string joined;
      std::string_view whole;
      if (next.size() == 1) {
        whole = next.front();
      } else if (next.size() > 1) {
        joined = edited->apply(text);
        whole = joined;
      }
      if (auto reason = check(text, whole)) return std::unexpected(unreadable_edit_error(*reason));
    }

    std::error_code ec;
    if (path.has_parent_path()) {
      fs::create_directories(path.parent_path(), ec);
      if (ec) return io_error(ec.message());
    }
    if (!held) {
      // The folder is there now: the same pass again, from a read under the lock.
      if (auto locked = lock(); !locked) return std::unexpected(locked.error());
      --pass;
      continue;
    }
    std::optional<fs::perms> perms;
    if (existed) {
      const auto st = fs::status(path, ec);
      if (!ec) perms = st.permissions();
      // A file the teacher made read-only stays as it is: the rename would replace it anyway.
      if (perms && (*perms & fs::perms::owner_write) == fs::perms::none)
        return std::unexpected(RegistryError::shape(fmt::format(
            "읽기 전용 파일이라 고치지 않았습니다(읽기 전용을 풀고 다시 하세요): {}", given.string())));
    }
    auto temp = write_fresh(config_temp_path(path), next, perms);
    if (!temp) return io_error(temp.error());
    const auto drop_temp = [&] {
      std::error_code ignored;
      fs::remove(*temp, ignored);
    };

    if (hooks.before_recheck) hooks.before_recheck(pass);
    const std::vector<std::string_view> old_parts{text};
    auto unchanged = config_holds(path, existed ? &old_parts : nullptr);
    if (!unchanged) {
      drop_temp();
      return io_error(unchanged.error());
    }
    if (!*unchanged) {
      // Another program wrote the file meanwhile; our text was computed from stale bytes.
      drop_temp();
      if (pass == 3) return std::unexpected(RegistryError::busy());
      continue;
    }

    std::optional<fs::path> backup;
    if (existed && backup_scope_first(path)) {
      const std::string stamp = hooks.stamp ? hooks.stamp() : default_stamp();
      fs::path first_name = path;
      first_name += ".bak-vellumar-" + stamp;
      std::expected<fs::path, std::string> written;
      // Past every backup of the same second: a name freed by pruning is never taken again,
      // so the counter keeps telling the newest.
      const int from = next_backup_counter(path, stamp);
      if (auto linked = link_fresh(first_name, path, from)) {
        written = std::move(*linked);
      } else {
        written = write_fresh(first_name, old_parts, perms, from);
      }
      if (!written) {
        // No backup was made, so the next change in this operation must try again.
        if (t_scope) t_scope->erase(key_of(path));
        drop_temp();
        return io_error(written.error());
      }
      backup = *written;
    }
    // Nothing replaced: the backup would keep bytes that are still the file's, a second name
    // would even follow its later changes, and the next change in this operation must make
    // its own.
    const auto drop_backup = [&] {
      if (!backup) return;
      std::error_code ignored;
      fs::remove(*backup, ignored);
      if (t_scope) t_scope->erase(key_of(path));
    };
    // On Windows a program holding the file open refuses the rename. Our own runs read the
    // file before they queue on the lock and agents' programs read it now and then, each only
    // for a moment: the rename is tried again a while, each time only while the file still
    // holds the bytes the change was made from.
    bool changed_meanwhile = false;
    for (size_t attempt = 0;; ++attempt) {
      if (hooks.before_rename) hooks.before_rename(static_cast<int>(attempt));
      fs::rename(*temp, path, ec);
      if (!ec || !platform::is_busy_rename_error(ec) || attempt == std::size(kRenameWaitsMs)) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(kRenameWaitsMs[attempt]));
      auto still = config_holds(path, existed ? &old_parts : nullptr);
      if (!still) {
        drop_backup();
        drop_temp();
        return io_error(still.error());
      }
      if (!*still) {
        changed_meanwhile = true;
        break;
      }
    }
    if (changed_meanwhile) {
      drop_backup();
      drop_temp();
      if (pass == 3) return std::unexpected(RegistryError::busy());
      continue;
    }
    if (ec) {
      drop_backup();
      drop_temp();
      return io_error(ec.message());
    }
    if (hooks.after_rename) hooks.after_rename();
    if (backup) prune_backups(path, *backup);
    auto back = config_holds(path, &next);
    if (!back) return io_error(back.error());
    if (!*back) return std::unexpected(RegistryError::verify(given.string()));
    return WriteOutcome{true, given, backup};
  }
}

}  // namespace vellumar::registry
