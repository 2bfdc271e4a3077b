#include "app/setup/backup_restore.h"

#include <archive.h>
#include <archive_entry.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "core/workspace/archive_path.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/system_error_text.h"
#include "platform/file_open.h"
#include "platform/rename.h"
#include "platform/utf8_names.h"

namespace vellumar::app {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBusy =
    "다른 창에서 백업을 가져오는 중입니다. 그 일이 끝난 뒤 다시 해 주세요.";

struct ArchiveCloser {
  void operator()(archive* a) const { archive_read_free(a); }
};
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string archive_text(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "알 수 없는 오류";
}

std::string errno_text(int fallback = EIO) { return workspace::errno_text(errno ? errno : fallback); }

std::string damaged(std::string_view why) {
  return fmt::format("백업 파일이 망가져 있어 아무것도 바꾸지 않았습니다: {}", why);
}

std::string not_restored(std::string_view why) {
  return fmt::format("백업을 가져오지 못해 아무것도 바꾸지 않았습니다: {}", why);
}

// The relative path below a root, or none when it holds anything but plain name parts.
std::optional<fs::path> plain_rest(std::string_view rest) {
  if (rest.empty() || rest.front() == '/') return std::nullopt;
  fs::path out;
  std::size_t start = 0;
  while (start <= rest.size()) {
    const auto end = std::min(rest.find('/', start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    if (part == "." || part == ".." || part.find(':') != std::string_view::npos) return std::nullopt;
    if (!part.empty()) out /= fs::path(std::string(part));
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// The three roots in the order of RestoreTargets' fields.
constexpr std::array<std::string_view, 3> kRoots{"VELLUMAR DB", "VELLUMAR 설정", "업무 세션"};

std::optional<std::size_t> root_index(std::string_view root) {
  for (std::size_t i = 0; i < kRoots.size(); ++i)
    if (kRoots[i] == root) return i;
  return std::nullopt;
}

// One file unpacked and checked, waiting for its place.
struct Staged {
  std::string name;  // as the zip names it (with "/")
  fs::path file;     // in the staging folder
  fs::path target;   // where it goes
};

// The staging folders of one restore: "<root>.new-<pid>-<n>" beside each root folder, on the
// same volume, so that a staged file takes its place by a rename. They go when the restore ends.
class Staging {
 public:
  explicit Staging(const RestoreTargets& targets)
      : roots_{targets.data, targets.settings, targets.session} {}
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;
  ~Staging() {
    for (const auto& dir : dirs_) {
      std::error_code ignored;
      if (dir) fs::remove_all(*dir, ignored);
    }
  }

  const fs::path& root(std::size_t i) const { return roots_[i]; }

  Result<fs::path> folder(std::size_t i) {
    if (dirs_[i]) return *dirs_[i];
    std::error_code ec;
    fs::create_directories(roots_[i].parent_path(), ec);
    if (ec) return fail(not_restored(workspace::system_error_text(ec)));
    fs::path dir = workspace::unique_temp_path(roots_[i], ".new");
    fs::create_directory(dir, ec);
    if (ec) return fail(not_restored(workspace::system_error_text(ec)));
    dirs_[i] = dir;
    return dir;
  }

 private:
  std::array<fs::path, 3> roots_;
  std::array<std::optional<fs::path>, 3> dirs_;
};

// Unpacks the entry's data into a file of its own; the data is checked (CRC, length) as it is
// read, so a damaged entry is found here, before anything live is touched.
Result<void> stage_entry(archive* a, const Staged& staged) {
  std::error_code ec;
  fs::create_directories(staged.file.parent_path(), ec);
  if (ec) return fail(not_restored(workspace::system_error_text(ec)));
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> out(platform::open_file(staged.file, "wbx"));
  if (!out) {
    // A name that only differs in case on a file system that does not tell them apart.
    if (errno == EEXIST) return fail(damaged(fmt::format("「{}」 이(가) 두 번 들어 있습니다", staged.name)));
    return fail(not_restored(errno_text()));
  }
  char buffer[65536];
  for (;;) {
    const la_ssize_t got = archive_read_data(a, buffer, sizeof buffer);
    if (got < 0) return fail(damaged(fmt::format("「{}」 의 내용이 깨져 있습니다", staged.name)));
    if (got == 0) break;
    errno = 0;
    if (std::fwrite(buffer, 1, static_cast<std::size_t>(got), out.get()) != static_cast<std::size_t>(got))
      return fail(not_restored(errno_text()));
  }
  errno = 0;
  if (std::fclose(out.release()) != 0) return fail(not_restored(errno_text()));
  return {};
}

// Reads the whole zip into the staging folders, in archive order.
Result<std::vector<Staged>> stage_all(const fs::path& zip, Staging& staging) {
  std::unique_ptr<archive, ArchiveCloser> a(archive_read_new());
  archive_read_support_format_zip(a.get());
  if (workspace::archive_read_open_path(a.get(), zip, 65536) != ARCHIVE_OK)
    return fail(fmt::format("VELLUMAR 백업 파일이 아닙니다: {}", archive_text(a.get())));

  std::vector<Staged> staged;
  std::set<std::string> seen;
  for (std::size_t index = 1;; ++index) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r < ARCHIVE_WARN)
      return fail(damaged(fmt::format("{}번째 항목부터 읽을 수 없습니다(끊겼거나 깨진 파일)", index)));
    const char* utf8 = archive_entry_pathname_utf8(entry);
    const char* raw = utf8 ? utf8 : archive_entry_pathname(entry);
    std::string name = raw ? raw : "";
    if (name.empty() || name.back() == '/' || name.back() == '\\') continue;
    for (char& c : name) {
      if (c == '\\') c = '/';
    }
    const auto slash = name.find('/');
    if (slash == std::string::npos) continue;
    const std::string_view root = std::string_view(name).substr(0, slash);
    auto rest = plain_rest(std::string_view(name).substr(slash + 1));
    if (!rest) return fail(fmt::format("백업 안에 밖으로 나가려는 항목이 있습니다: {}", name));
    const auto which = root_index(root);
    if (!which || archive_entry_filetype(entry) == AE_IFLNK) continue;
    if (!seen.insert(std::string(root) + "/" + rest->generic_string()).second)
      return fail(damaged(fmt::format("「{}」 이(가) 두 번 들어 있습니다", name)));
    const fs::path folder = TRY(staging.folder(*which));
    Staged one{name, folder / *rest, staging.root(*which) / *rest};
    TRY(stage_entry(a.get(), one));
    staged.push_back(std::move(one));
  }
  return staged;
}

// A file that took its place, and the copy of the one it replaced.
struct Placed {
  fs::path target;
  std::optional<fs::path> aside;
};

// Puts back what the second step had changed, last first; the names that could not be put back.
std::vector<std::string> undo(const std::vector<Placed>& placed) {
  std::vector<std::string> stuck;
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    std::error_code ec;
    if (it->aside) {
      // A file takes its name back in one step, over the restored one; a folder needs the
      // name free.
      if (fs::is_directory(fs::symlink_status(*it->aside, ec))) fs::remove(it->target, ec);
      if (!ec) ec = platform::rename_path(*it->aside, it->target);
    } else {
      fs::remove(it->target, ec);
    }
    if (ec) stuck.push_back(it->target.string());
  }
  return stuck;
}

std::unexpected<std::string> undone(const std::vector<Placed>& placed, const std::string& cause) {
  const auto stuck = undo(placed);
  if (stuck.empty()) return fail(not_restored(cause));
  return fail(fmt::format("백업을 다 가져오지 못했고 {}개는 되돌리지 못했습니다: {} — {}", stuck.size(),
                          cause, fmt::join(stuck, ", ")));
}

// Keeps what is at the target beside it as "<name>.bak-<stamp>" (or "-2", ...). A file is copied,
// whole, under a name in the staging folder first, so that it stays at its own name until the
// restored copy replaces it in one step: a kill never leaves the name empty. Anything else
// (a folder where the zip has a file) is moved aside. False when nothing is there.
Result<bool> keep_aside(const fs::path& target, const fs::path& scratch, const std::string& stamp,
                        fs::path& aside) {
  std::error_code ec;
  const auto type = fs::symlink_status(target, ec).type();
  if (type == fs::file_type::not_found) return false;
  if (ec) return fail(workspace::system_error_text(ec));
  if (type != fs::file_type::regular) {
    aside = workspace::unused_name(target.string() + ".bak-" + stamp);
    fs::rename(target, aside, ec);
    if (ec) return fail(workspace::system_error_text(ec));
    return true;
  }
  fs::copy_file(target, scratch, fs::copy_options::overwrite_existing, ec);
  if (ec) return fail(workspace::system_error_text(ec));
  for (;;) {
    aside = workspace::unused_name(target.string() + ".bak-" + stamp);
    ec = platform::rename_no_replace(scratch, aside);
    if (ec != std::errc::file_exists) break;
  }
  if (ec) return fail(workspace::system_error_text(ec));
  return true;
}

}  // namespace

Result<RestoreOutcome> restore_backup(const fs::path& zip, const RestoreTargets& targets,
                                      const std::string& stamp) {
  {
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> probe(platform::open_file(zip, "rb"));
    if (!probe) return fail(fmt::format("백업 파일을 열지 못했습니다: {}", errno_text(ENOENT)));
  }
  std::error_code ec;
  fs::create_directories(targets.settings.parent_path(), ec);
  if (ec) return fail(not_restored(workspace::system_error_text(ec)));
  workspace::LockRules rules;
  rules.busy = std::string(kBusy);
  // Taking it clears the staging folders that killed restores left beside the settings folder.
  auto held = workspace::lock_file(targets.settings, rules);
  if (!held) return fail(held.error());
  workspace::remove_left_temporaries(targets.data);
  workspace::remove_left_temporaries(targets.session);

  platform::Utf8NamesOnThisThread utf8_names;
  Staging staging(targets);
  const std::vector<Staged> staged = TRY(stage_all(zip, staging));

  RestoreOutcome outcome;
  std::vector<Placed> placed;
  for (const Staged& one : staged) {
    fs::create_directories(one.target.parent_path(), ec);
    if (ec) return undone(placed, workspace::system_error_text(ec));
    Placed now{one.target, std::nullopt};
    fs::path aside;
    const fs::path scratch = one.file.string() + ".aside";
    auto kept = keep_aside(one.target, scratch, stamp, aside);
    if (!kept) {
      // Nothing is overwritten without its copy: a file that cannot be kept stays as it was.
      outcome.skipped.push_back(one.name);
      continue;
    }
    if (*kept) now.aside = aside;
    // A file at the target is replaced in one step.
    ec = platform::rename_path(one.file, one.target);
    if (ec) {
      const std::string cause = workspace::system_error_text(ec);
      if (now.aside && !fs::exists(one.target)) fs::rename(*now.aside, one.target, ec);
      else if (now.aside) fs::remove(*now.aside, ec);
      return undone(placed, cause);
    }
    placed.push_back(std::move(now));
  }
  for (const Placed& p : placed) {
    ++outcome.restored;
    if (p.aside) ++outcome.kept_aside;
  }
  return outcome;
}

}  // namespace vellumar::app
