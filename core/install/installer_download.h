#pragma once
// Receiving the program's installer named by the update feed. The installer is only ever kept
// under its final name after its SHA-256 matched the feed; it is never started here.
#include <filesystem>
#include <string_view>

#include "core/install/update_feed.h"
#include "platform/result.h"

namespace vellumar::install {

// Said before the installer is asked for where it cannot run (the installer is made for Windows):
// receiving it would only end in a failure to start it.
inline constexpr std::string_view kInstallerCannotRun =
    "이 컴퓨터에서는 VELLUMAR 설치 파일(윈도우용)을 실행할 수 없어 새 판을 받지 않았습니다. 이 컴퓨터에 맞는 "
    "꾸러미로 새 판을 설치해 주세요.";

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
