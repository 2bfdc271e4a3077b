#pragma once
// The teacher's per-skill choice: "mine" keeps an edited skill, "default" lets the kit replace it.
#include <filesystem>
#include <map>
#include <string>

#include "platform/result.h"

namespace vellumar::registry {

// {roaming}/VELLUMAR/skill-prefs.json
std::filesystem::path skill_prefs_path(const std::filesystem::path& roaming);

// Keys "{ai}/{skill}"; a missing, unreadable or malformed file gives an empty map.
std::map<std::string, std::string> skill_prefs_read(const std::filesystem::path& roaming);

[[nodiscard]] Result<void> skill_pref_set(const std::filesystem::path& roaming,
                                          const std::string& ai, const std::string& name,
                                          const std::string& pref);

// 1 to 119 bytes of letters, digits, "-", "_" and blanks, not starting with ".": such a name
// cannot leave the skills folder.
bool skill_name_ok(const std::string& name);

}  // namespace vellumar::registry
