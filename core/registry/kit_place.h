#pragma once
// Bringing a kit tree into a work-session folder without losing the teacher's edits.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/registry/kit_placeholders.h"
#include "platform/result.h"

namespace vellumar::registry {

struct PlaceOutcome {
  std::vector<std::string> kept;               // the teacher's edits, left unchanged
  std::optional<std::filesystem::path> backup;  // set once a file was saved before replacing
  std::size_t added = 0;
  std::size_t same = 0;
  std::size_t updated = 0;
  std::size_t existing = 0;  // left alone in add-missing-only mode
};

// Walks the kit tree: missing files are written, untouched earlier kit versions are backed up
// and replaced, everything else is left. Stops at the first error; earlier writes stay.
[[nodiscard]] Result<PlaceOutcome> place_kit(const std::filesystem::path& kit_tree,
                                             const std::filesystem::path& target,
                                             const Placeholders& placeholders,
                                             const std::set<std::string>& known,
                                             const std::optional<std::filesystem::path>& backup,
                                             bool dry_run, bool add_missing_only);

struct SkillPlaced {
  std::string name;
  std::optional<std::filesystem::path> backup;  // never set here
  std::string state;                            // "placed", "same" or "kept-mine"
};

// Copies each skill folder of `source` into {home}/.claude/skills unless it is there already;
// an existing skill is compared, never overwritten.
[[nodiscard]] Result<std::vector<SkillPlaced>> place_skill(const std::filesystem::path& source,
                                                           const std::filesystem::path& home);

}  // namespace vellumar::registry
