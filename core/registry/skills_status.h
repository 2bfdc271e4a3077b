#pragma once
// Per agent: are the kit's skills in place and current, or the teacher's own edits?
#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/registry/kit_compare.h"
#include "core/registry/kit_placeholders.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct KitSkillEntry {
  std::string name;
  KitFileState state = KitFileState::same;
  std::string status;
  std::string pref;  // "mine" or "default"
  std::optional<std::string> note;
};

struct KitSkillRow {
  std::string ai;
  std::string label;
  bool present = false;
  std::optional<std::string> place;
  std::string summary;
  std::vector<KitSkillEntry> skills;
  bool fixable = false;
};

// {bundle}/{variant folder}/업무 세션/.agents/skills
std::filesystem::path kit_skills_dir(const std::filesystem::path& bundle, int variant);

// The entry for one skill with its stored preference applied.
KitSkillEntry kit_file_note(const std::string& ai, const std::string& name, KitFileState state,
                            const std::map<std::string, std::string>& prefs);

// What `kit_status` reads about the PC besides the folders: the agents present (by target
// index: claude-code, claude-desktop, antigravity, codex) and the profile's placeholders.
struct KitStatusInputs {
  std::array<bool, 4> present{};
  Placeholders placeholders;
};

// Four rows: Claude Code, Claude desktop, Codex, Antigravity.
std::vector<KitSkillRow> kit_status_with(const std::filesystem::path& bundle,
                                         const workspace::KnownDirs& dirs,
                                         const std::optional<std::filesystem::path>& session,
                                         const KitStatusInputs& inputs);

// The same with the agents found on this PC and the profile's placeholders.
std::vector<KitSkillRow> kit_status(const std::filesystem::path& bundle,
                                    const workspace::KnownDirs& dirs,
                                    const std::optional<std::filesystem::path>& session);

// The rows as a JSON array, pretty-printed with two-space indentation.
std::string kit_skill_rows_json(const std::vector<KitSkillRow>& rows);

}  // namespace vellumar::registry
