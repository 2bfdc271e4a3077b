#pragma once
// The local index of Google Drive for desktop: the folder tree under "내 드라이브" with file
// counts and latest changes, and the recently changed files. Drive for desktop's own database
// is never opened: a private copy of it is read, read-only, and removed afterwards.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/workspace/version_parse.h"
#include "platform/result.h"

namespace vellumar::school {

struct DriveFolder {
  std::string name;         // the root is always "내 드라이브"
  std::int64_t parent = -1;  // index into the folders; -1 for the root
  std::uint64_t files = 0;   // all files of the subtree
  std::uint64_t direct = 0;  // files directly inside
  std::int64_t modified = 0;  // latest change of the folder and its subtree, ms since the epoch
};

struct DriveFile {
  std::string name;
  std::string mime;
  std::size_t folder = 0;  // index into the folders
  std::int64_t modified = 0;
  // Below a folder named, or beginning with, "04 개인 서류" or "개인정보".
  bool is_private = false;
};

struct DriveIndex {
  std::uint64_t took_ms = 0;
  std::vector<DriveFolder> folders;  // the root first, then breadth-first
  std::vector<DriveFile> recent;     // changed within 72 hours, latest first, at most 120
  std::uint64_t total_folders = 0;
  std::uint64_t total_files = 0;
};

// Reads the newest account's index under the local application-data folder, through a copy in
// a fresh private folder under the data folder's "drivefs" (removed afterwards).
[[nodiscard]] Result<DriveIndex> drive_index_read(const std::filesystem::path& local,
                                                  const std::filesystem::path& data, std::int64_t now_ms);

// The folder names from the root down to `folder`, joined with " › ".
std::string drive_folder_path(const DriveIndex& index, std::size_t folder);

// True when "Google/DriveFS" holds a folder named by ASCII digits only (a signed-in account).
bool drivefs_signed_in(const std::filesystem::path& local);

// The version and folder name of an installed Drive for desktop folder ("<version>" holding
// "GoogleDriveFS.exe"); none for anything else.
std::optional<std::pair<workspace::Version, std::string>> drivefs_version(const std::filesystem::path& entry);

// The path as text (unreadable characters replaced) without a leading "\\?\".
std::string canonical_path(const std::filesystem::path& path);

}  // namespace vellumar::school
