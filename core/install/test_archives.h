#pragma once
#include "core/workspace/archive_path.h"
// Builds real zip and tgz archives for the install tests (header only, used by tests alone).
#include <filesystem>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>

namespace vellumar::install::testing {

struct Entry {
  enum Type { file, folder, symlink, hardlink } type = file;
  std::string name;
  std::string data;  // file content, or the link target
  unsigned mode = 0644;  // a file's permission bits as recorded
};

inline Entry file_entry(std::string name, std::string data, unsigned mode = 0644) {
  return {Entry::file, std::move(name), std::move(data), mode};
}
inline Entry folder_entry(std::string name) { return {Entry::folder, std::move(name), ""}; }
inline Entry link_entry(std::string name, std::string target) {
  return {Entry::symlink, std::move(name), std::move(target)};
}

enum class ArchiveKind { zip, tgz };

inline void write_archive(const std::filesystem::path& to, ArchiveKind kind,
                          const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  if (kind == ArchiveKind::zip) {
    archive_write_set_format_zip(a);
  } else {
    archive_write_set_format_pax_restricted(a);
    archive_write_add_filter_gzip(a);
  }
  workspace::archive_write_open_path(a, to);
  for (const auto& e : entries) {
    archive_entry* en = archive_entry_new();
    archive_entry_set_pathname(en, e.name.c_str());
    archive_entry_set_mtime(en, 1700000000, 0);
    switch (e.type) {
      case Entry::file:
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_perm(en, e.mode);
        archive_entry_set_size(en, static_cast<la_int64_t>(e.data.size()));
        break;
      case Entry::folder:
        archive_entry_set_filetype(en, AE_IFDIR);
        archive_entry_set_perm(en, 0755);
        break;
      case Entry::symlink:
        archive_entry_set_filetype(en, AE_IFLNK);
        archive_entry_set_perm(en, 0777);
        archive_entry_set_symlink(en, e.data.c_str());
        break;
      case Entry::hardlink:
        archive_entry_set_filetype(en, AE_IFREG);
        archive_entry_set_perm(en, 0644);
        archive_entry_set_hardlink(en, e.data.c_str());
        break;
    }
    archive_write_header(a, en);
    if (e.type == Entry::file) archive_write_data(a, e.data.data(), e.data.size());
    archive_entry_free(en);
  }
  archive_write_close(a);
  archive_write_free(a);
}

}  // namespace vellumar::install::testing
