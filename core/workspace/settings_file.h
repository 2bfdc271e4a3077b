#pragma once
// Reading the settings file in full detail; for the code of this folder only (pulls in
// nlohmann/json.hpp).
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace vellumar::workspace {

struct SettingsFile {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  // The file is there but does not read as a JSON object.
  bool damaged = false;
  // Top-level keys whose object value names one member twice.
  std::set<std::string> repeated;
  // The file's bytes as read (without a byte-order mark).
  std::string text;
  // Set by a change that replaces a record which did not read whole: the file as it was is
  // kept beside it as "settings.json.bad-<stamp>" before the write, so that no member that
  // could not be read is lost.
  bool keep_copy = false;
};

SettingsFile settings_file_read(const std::filesystem::path& roaming);

// settings_update with the file read in full detail.
[[nodiscard]] Result<void> settings_file_update(const std::filesystem::path& roaming,
                                                const std::function<Result<void>(SettingsFile&)>& change);

}  // namespace vellumar::workspace
