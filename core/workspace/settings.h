#pragma once
// The settings document: one JSON object in "settings.json" under the roaming folder, one
// top-level key per feature ("profile", "school", "calendars", "onboarded", "googleHidden").
// Every writer reads the whole object, changes its own key and replaces the file, all under the
// file's lock, so unknown keys survive and no writer's change is lost to another's.
//
// Values are nlohmann::ordered_json (member order is kept); include <nlohmann/json.hpp> in the
// .cpp that uses them.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"

namespace vellumar::workspace {

// roaming / "VELLUMAR" / "settings.json"
std::filesystem::path settings_path(const std::filesystem::path& roaming);

// The settings object; never fails: a missing, unreadable or damaged file, or a value that is
// not an object, reads as an empty object. A leading byte-order mark is dropped.
nlohmann::ordered_json settings_read(const std::filesystem::path& roaming);

// Writes the object pretty-printed (two spaces, one final line feed, no byte-order mark)
// through a temporary file unique to this writer and a rename, under the lock. A file that is
// there but does not read as an object is first kept beside it as "settings.json.bad-<stamp>".
// The error is the system's own text, or the lock's busy text.
[[nodiscard]] Result<void> settings_write(const std::filesystem::path& roaming,
                                          const nlohmann::ordered_json& doc);

// Under the lock: reads the object, lets `change` change it and writes it as settings_write
// does. A change that fails writes nothing and gives its error.
using SettingsChange = std::function<Result<void>(nlohmann::ordered_json& doc)>;
[[nodiscard]] Result<void> settings_update(const std::filesystem::path& roaming,
                                           const SettingsChange& change);

// As settings_update, for a change whose other half lies outside the file (a vault entry):
// `save` writes the object as it stands part-way, still under the same hold of the lock, so that
// the file can tell of the outside step before it is made. The object is written once more
// when `change` returns.
using SettingsSave = std::function<Result<void>(const nlohmann::ordered_json& doc)>;
using StagedSettingsChange =
    std::function<Result<void>(nlohmann::ordered_json& doc, const SettingsSave& save)>;
[[nodiscard]] Result<void> settings_update_staged(const std::filesystem::path& roaming,
                                                  const StagedSettingsChange& change);

// Reads the object, sets one top-level key and writes it back (under the lock).
[[nodiscard]] Result<void> settings_put(const std::filesystem::path& roaming,
                                        const std::string& key,
                                        const nlohmann::ordered_json& value);

// Sets "onboarded" to true.
[[nodiscard]] Result<void> onboarded_set(const std::filesystem::path& roaming);

// The string elements of "calendars", in order; anything else gives an empty list.
std::vector<std::string> calendar_names(const std::filesystem::path& roaming);

// The string elements of the document's list under `key`, in order; anything else gives an
// empty list.
std::vector<std::string> settings_texts(const nlohmann::ordered_json& doc, const std::string& key);

}  // namespace vellumar::workspace
