#pragma once
// "VELLUMAR.json", the stamp in the root of every tool folder the program placed.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/workspace/program_version.h"

namespace vellumar::registry {

using workspace::kProgramVersion;
inline constexpr std::string_view kStampFile = "VELLUMAR.json";

// A payload copy fills id, version, sha256; an npm copy fills id, version, package, integrity
// and source ("npm"). Both carry placed (UTC "YYYYMMDD-HHMMSS") and by ("VELLUMAR 2.1.5").
struct InstallStamp {
  std::string id;
  std::string version;
  std::optional<std::string> sha256;
  std::optional<std::string> package;
  std::optional<std::string> integrity;
  std::optional<std::string> source;
  std::string placed;
  std::string by;
};

// "VELLUMAR " and the program's version.
std::string stamp_by();

// The stamp as written: two-space indentation, keys in their fixed order, a final line feed.
// The npm form is written when `source` is set, the payload form otherwise.
std::string install_stamp_text(const InstallStamp& stamp);

// Reads the stamp of a folder. None when the file is missing, unreadable, not UTF-8 or not a
// JSON object; members that are not texts are left empty. A leading byte-order mark is dropped.
std::optional<InstallStamp> install_stamp_read(const std::filesystem::path& folder);

}  // namespace vellumar::registry
