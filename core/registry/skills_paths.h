#pragma once
// The installed and kit "SKILL.md" of one skill, for reading and saving it.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "platform/result.h"

namespace vellumar::registry {

struct SkillPaths {
  std::filesystem::path installed;
  std::filesystem::path kit;
};

[[nodiscard]] Result<SkillPaths> skill_paths(const std::filesystem::path& bundle,
                                             const std::filesystem::path& home,
                                             const std::optional<std::filesystem::path>& session,
                                             const std::string& ai, const std::string& name);

}  // namespace vellumar::registry
