#pragma once
// The outside programs a teacher's PC needs or may want, and whether each is installed.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/workspace/agent_programs.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::install {

struct ProgramEntry {
  std::string_view id;
  std::string_view label;
  std::string_view why;
  std::string_view winget;  // empty: winget cannot install it
  std::string_view page;
  std::string_view after;   // what the teacher does after installing; may be empty
};

// The eight programs in their fixed order.
std::span<const ProgramEntry> program_catalogue();
const ProgramEntry* find_program(std::string_view id);

struct PrereqRow {
  std::string id;
  std::string label;
  std::string why;
  std::string need;  // "required", "recommended" or "optional"
  bool installed = false;
  std::string winget;
  std::string page;
  std::string after;
  bool operator==(const PrereqRow&) const = default;
};

// "id", "label", "why", "need", "installed", "winget", "page", "after".
nlohmann::ordered_json prereq_row_json(const PrereqRow& row);

// The files or folders whose existence means the program is installed.
std::vector<std::filesystem::path> program_paths(std::string_view id,
                                                 const workspace::KnownDirs& dirs);

// Whether a found agent program stands for the id ("codex", "claude-code"; any other id is
// Antigravity, where only the command-line program counts).
bool agent_cli_found(std::string_view id, std::span<const workspace::AgentProgram> programs);

// The eight rows in catalogue order; what cannot be read counts as not installed.
std::vector<PrereqRow> prereqs_detect(const workspace::KnownDirs& dirs);

}  // namespace vellumar::install
