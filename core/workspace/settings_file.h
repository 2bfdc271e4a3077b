#pragma once
// Reading the settings file in full detail; for the code of this folder only (pulls in
// nlohmann/json.hpp).
#include <filesystem>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace vellumar::workspace {

struct SettingsFile {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  // The file is there but does not read as a JSON object.
  bool damaged = false;
  // Top-level keys whose object value names one member twice (that record is void).
  std::set<std::string> repeated;
};

SettingsFile settings_file_read(const std::filesystem::path& roaming);

}  // namespace vellumar::workspace
