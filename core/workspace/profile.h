#pragma once
// The teacher profile (settings key "profile") and the school identity (settings key "school").
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"

namespace vellumar::workspace {

struct Me {
  std::string name;
  std::string position;
  std::vector<std::string> duties;
  std::string duty_file;
  std::string kit_root;
  std::string edition;
  std::string account;
  bool operator==(const Me&) const = default;
};

struct School {
  std::string office_code;
  std::string office;
  std::string district;
  std::string code;
  std::string name;
  std::string kind;
  std::string address;
  std::string tel;
  std::string fax;
  std::string homepage;
  std::string zip;
  std::string founded;
  std::string found_kind;
  std::vector<std::uint32_t> classes;
  std::optional<std::int32_t> classes_year;
  bool operator==(const School&) const = default;
};

// Every key, in the record's order, also when empty; an absent classes_year is written as null.
nlohmann::ordered_json me_to_json(const Me& me);
nlohmann::ordered_json school_to_json(const School& school);

// An object with the record's keys (unknown keys ignored, missing ones empty) or an array of
// the values in key order. A value of the wrong type voids the whole record.
std::optional<Me> me_from_json(const nlohmann::ordered_json& value);
std::optional<School> school_from_json(const nlohmann::ordered_json& value);

// Never fails. Every member that reads is kept: a member of the wrong type leaves only its own
// field empty, a member named twice gives its last value; a file that does not read at all gives
// the empty profile.
Me profile_load(const std::filesystem::path& roaming);
// Replaces "profile" in the settings document; the error is the failing file step's text. When
// the stored profile did not read whole, the file as it was is first kept beside it as
// "settings.json.bad-<stamp>", so a member that could not be read is never lost.
[[nodiscard]] Result<void> profile_save(const std::filesystem::path& roaming, const Me& me);
// Under the settings lock: loads the profile as profile_load does, lets `change` set its fields
// and saves it as profile_save does, so that two runs changing different fields both keep
// theirs. Gives the profile as saved.
[[nodiscard]] Result<Me> profile_update(const std::filesystem::path& roaming,
                                        const std::function<void(Me&)>& change);

// None when the settings cannot be read, "school" is missing or does not read as a School.
std::optional<School> school_load(const std::filesystem::path& roaming);
// Replaces "school" in the settings document.
[[nodiscard]] Result<void> school_store(const std::filesystem::path& roaming, const School& school);

}  // namespace vellumar::workspace
