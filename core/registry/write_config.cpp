#include "core/registry/write_config.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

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
                                                 std::optional<fs::perms> perms) {
  for (int n = 1; n <= 1000; ++n) {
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
std::optional<fs::path> link_fresh(const fs::path& first, const fs::path& file) {
  for (int n = 1; n <= 1000; ++n) {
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

}  // namespace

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
                                               const WriteHooks& hooks) {
  return write_config_patch(
      path,
      [&](const std::string& text) -> RegistryResult<TextEdit> {
        auto next = edit(text);
        if (!next) return std::unexpected(std::move(next.error()));
        return TextEdit::whole(text, std::move(*next));
      },
      hooks);
}

RegistryResult<WriteOutcome> write_config_patch(const fs::path& path, const ConfigPatch& patch,
                                                const WriteHooks& hooks, ConfigRead* first) {
  // Our own runs queue on the lock from the first read to the read-back; the agents' programs
  // do not take it, which the re-check and the read-back still catch. Without the file's folder
  // there is nothing to guard yet, and the folder is made only when there is something to write.
  // A reading handed in was made before the lock: if one of our own runs wrote meanwhile, the
  // re-check finds it and the next pass reads under the lock.
  std::optional<workspace::FileLock> held;
  const auto lock = [&]() -> RegistryResult<void> {
    auto taken = workspace::lock_file(path, {.suffix = workspace::kForeignLockSuffix});
    if (!taken) return io_error(taken.error());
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
    if (!edited->changes(text)) return WriteOutcome{false, path, {}};
    const std::vector<std::string_view> next = edited->parts(text);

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
      if (auto linked = link_fresh(first_name, path)) {
        written = std::move(*linked);
      } else {
        written = write_fresh(first_name, old_parts, perms);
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
    auto back = config_holds(path, &next);
    if (!back) return io_error(back.error());
    if (!*back) return std::unexpected(RegistryError::verify(path.string()));
    return WriteOutcome{true, path, backup};
  }
}

}  // namespace vellumar::registry
