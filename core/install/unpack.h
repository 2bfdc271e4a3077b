#pragma once
// Unpacking the archives the program installs from. Only plain files and folders are written,
// and only below the given folder.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::install {

// True when every "/"-separated part is a plain name: not empty, not "." or "..", and free of
// ":" and backslashes (so no root, drive or share part can slip in).
bool plain_relative(std::string_view rel);

// Unpacks the entries below "<prefix>/" of a zip archive into `to` (which must exist), dropping
// the prefix. Entries elsewhere are skipped, unless their names try to leave the folder; an
// entry whose name cannot be read, or one below the prefix that is neither a file nor a folder,
// fails it (nothing of the item is passed over in silence). Names marked as UTF-8 are read as
// UTF-8 whatever the locale; unmarked ones as their bytes when those are UTF-8, else as CP949
// (what Korean Windows zip tools write). A file keeps the execute bits its entry records.
[[nodiscard]] Result<void> unzip_folder(const std::filesystem::path& zip, std::string_view prefix,
                                        const std::filesystem::path& to);

// Unpacks a gzip-compressed tar archive into `to`, dropping the first part of every name (the
// package folder). Links, devices and metadata entries are skipped; a file keeps the execute
// bits its entry records.
[[nodiscard]] Result<void> untar_package(const std::filesystem::path& tgz,
                                         const std::filesystem::path& to);

}  // namespace vellumar::install
