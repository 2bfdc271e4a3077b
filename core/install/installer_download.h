#pragma once
// Receiving the program's installer named by the update feed. The installer is only ever kept
// under its final name after its SHA-256 matched the feed; it is never started here.
#include <filesystem>
#include <string_view>

#include "core/install/update_feed.h"
#include "platform/result.h"

namespace vellumar::install {

// <local>/VELLUMAR/updates
std::filesystem::path updates_dir(const std::filesystem::path& local);

// "VELLUMAR-Setup-x.y.z.exe" for the record's version; none when it does not parse.
std::optional<std::string> installer_file_name(const Latest& latest);

// Receives the record's installer into `folder` through a part file of this download's own
// ("<installer>.part-<pid>-<n>"), checking the address (and every redirect) against the feed
// address first; the part file takes the installer's name only when the SHA-256 of the file
// itself matches the feed. Part files of downloads that were killed are removed first.
[[nodiscard]] Result<std::filesystem::path> download_installer(const Latest& latest,
                                                               std::string_view feed,
                                                               const std::filesystem::path& folder);

}  // namespace vellumar::install
