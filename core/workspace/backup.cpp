#include "core/workspace/backup.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>

#include <archive.h>
#include <archive_entry.h>
#include <fmt/format.h>

#include "core/workspace/archive_path.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/text_utf8.h"
#include "platform/file_open.h"
#include "platform/rename.h"

namespace vellumar::workspace {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kNoteName = "읽어 주세요.txt";
constexpr std::string_view kNote =
    "VELLUMAR 백업\r\n"
    "다른 PC 의 VELLUMAR 에서 설정 → 프로그램 → [백업에서 가져오기] 로 이 파일을 고르세요.\r\n"
    "비밀번호·로그인 정보는 들어 있지 않습니다. 가져온 뒤 AI 로그인은 다시 합니다.\r\n";

std::string backup_error(std::string_view cause) {
  return fmt::format("백업 파일을 만들지 못했습니다: {}", cause);
}

bool skipped_component(const std::string& lower) {
  static constexpr std::array<std::string_view, 5> kNeedles{"-backup-", ".bak-", "token", "secret",
                                                             "credential"};
  if (lower == ".git") return true;
  return std::any_of(kNeedles.begin(), kNeedles.end(),
                     [&](std::string_view n) { return lower.find(n) != std::string::npos; });
}

bool skipped(const fs::path& relative) {
  for (const fs::path& part : relative)
    if (skipped_component(ascii_lower(part.string()))) return true;
  return false;
}

bool is_excluded(const fs::path& p, const std::vector<fs::path>& excluded) {
  for (const fs::path& x : excluded) {
    std::error_code ec;
    if (fs::equivalent(p, x, ec) && !ec) return true;
  }
  return false;
}

struct ArchiveFree {
  void operator()(archive* a) const { archive_write_free(a); }
};
using Writer = std::unique_ptr<archive, ArchiveFree>;
struct EntryFree {
  void operator()(archive_entry* e) const { archive_entry_free(e); }
};
using Entry = std::unique_ptr<archive_entry, EntryFree>;
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string archive_message(archive* a) {
  const char* text = archive_error_string(a);
  return text ? text : "zip";
}

// Warnings (such as names the writer could not convert) do not stop the backup.
bool ok(int rc) { return rc >= ARCHIVE_WARN; }

Result<void> start_entry(archive* a, const std::string& name, std::uint64_t size,
                         std::chrono::system_clock::time_point mtime) {
  Entry entry(archive_entry_new());
  archive_entry_set_pathname_utf8(entry.get(), name.c_str());
  archive_entry_set_filetype(entry.get(), AE_IFREG);
  archive_entry_set_perm(entry.get(), 0644);
  archive_entry_set_size(entry.get(), static_cast<la_int64_t>(size));
  archive_entry_set_mtime(entry.get(), std::chrono::system_clock::to_time_t(mtime), 0);
  if (!ok(archive_write_header(a, entry.get()))) return fail(backup_error(archive_message(a)));
  return {};
}

Result<void> write_data(archive* a, const char* bytes, std::size_t size) {
  if (size == 0) return {};
  if (archive_write_data(a, bytes, size) < 0) return fail(backup_error(archive_message(a)));
  return {};
}

// Streams one file into a new entry. False when the file cannot be opened or read before its
// entry starts (it is then left out); a read error later stops the backup.
Result<bool> pack_file(archive* a, const fs::path& file, const std::string& name) {
  std::error_code ec;
  auto size = fs::file_size(file, ec);
  if (ec) return false;
  auto ftime = fs::last_write_time(file, ec);
  auto mtime = ec ? std::chrono::system_clock::now()
                  : std::chrono::file_clock::to_sys(ftime);
  std::unique_ptr<std::FILE, FileClose> in(platform::open_file(file, "rb"));
  if (!in) return false;
  std::vector<char> buffer(1 << 16);
  std::size_t got = std::fread(buffer.data(), 1, buffer.size(), in.get());
  if (std::ferror(in.get())) return false;
  TRY(start_entry(a, name, size, mtime));
  while (got > 0) {
    TRY(write_data(a, buffer.data(), got));
    got = std::fread(buffer.data(), 1, buffer.size(), in.get());
    if (std::ferror(in.get())) return fail(backup_error(std::error_code(EIO, std::generic_category()).message()));
  }
  return true;
}

// "<stem>-<n>.zip" beside the zip.
fs::path same_name_zip(const fs::path& zip, int n) {
  return zip.parent_path() / fmt::format("{}-{}{}", zip.stem().string(), n, zip.extension().string());
}

std::string entry_name(std::string_view top, const fs::path& relative) {
  std::string rel = utf8_sanitize(relative.generic_string());
  std::replace(rel.begin(), rel.end(), '\\', '/');
  return fmt::format("{}/{}", top, rel);
}

}  // namespace

void backup_walk(const fs::path& folder, const fs::path& base, std::vector<fs::path>& list,
                 const std::vector<fs::path>& excluded) {
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) return;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  for (const fs::directory_entry& entry : entries) {
    fs::path relative = entry.path().lexically_relative(base);
    if (skipped(relative)) continue;
    std::error_code st_ec;
    auto st = entry.symlink_status(st_ec);
    // Links could pull files from outside the packed folders into the zip.
    if (st_ec || fs::is_symlink(st)) continue;
    if (fs::is_directory(st)) {
      backup_walk(entry.path(), base, list, excluded);
    } else if (!is_excluded(entry.path(), excluded)) {
      list.push_back(relative);
    }
  }
}

Result<BackupSummary> backup_write(const std::optional<fs::path>& session, const fs::path& settings,
                                   const fs::path& data, const fs::path& zip_path) {
  std::error_code ec;
  fs::path parent = zip_path.parent_path();
  if (!parent.empty()) {
    fs::create_directories(parent, ec);
    if (ec) return fail(backup_error(ec.message()));
  }
  // Written under a temporary name of this writer's own and moved into place only when complete.
  const fs::path tmp = unique_temp_path(zip_path);

  Writer writer(archive_write_new());
  archive* a = writer.get();
  if (archive_write_set_format_zip(a) != ARCHIVE_OK ||
      archive_write_zip_set_compression_deflate(a) != ARCHIVE_OK ||
      !ok(archive_write_set_options(a, "zip:hdrcharset=UTF-8")))
    return fail(backup_error(archive_message(a)));
  if (archive_write_open_path(a, tmp) != ARCHIVE_OK)
    return fail(backup_error(archive_message(a)));
  auto abandon = [&](std::string message) {
    writer.reset();
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return fail(std::move(message));
  };

  struct Source { std::string_view top; std::optional<fs::path> dir; };
  const Source sources[] = {{"업무 세션", session}, {"VELLUMAR 설정", settings}, {"VELLUMAR DB", data}};
  // Neither the zip being written nor the zips of its name that are there already.
  std::vector<fs::path> excluded{tmp, zip_path};
  for (int n = 2; fs::exists(fs::symlink_status(same_name_zip(zip_path, n), ec)); ++n)
    excluded.push_back(same_name_zip(zip_path, n));
  BackupSummary summary;
  for (const Source& source : sources) {
    if (!source.dir || !fs::is_directory(*source.dir, ec)) continue;
    std::vector<fs::path> files;
    backup_walk(*source.dir, *source.dir, files, excluded);
    for (const fs::path& relative : files) {
      auto packed = pack_file(a, *source.dir / relative, entry_name(source.top, relative));
      if (!packed) return abandon(packed.error());
      if (*packed) ++summary.files;
    }
  }
  auto note = start_entry(a, std::string(kNoteName), kNote.size(), std::chrono::system_clock::now());
  if (note) note = write_data(a, kNote.data(), kNote.size());
  if (!note) return abandon(note.error());
  if (archive_write_close(a) != ARCHIVE_OK) return abandon(backup_error(archive_message(a)));
  writer.reset();

  // Never over another zip: two backups in the same second each keep their own.
  fs::path placed = zip_path;
  for (int n = 2;; ++n) {
    ec = platform::rename_no_replace(tmp, placed);
    if (ec != std::errc::file_exists) break;
    placed = same_name_zip(zip_path, n);
  }
  if (ec) return abandon(backup_error(ec.message()));
  summary.path = placed.string();
  auto size = fs::file_size(placed, ec);
  summary.bytes = ec ? 0 : size;
  return summary;
}

}  // namespace vellumar::workspace
