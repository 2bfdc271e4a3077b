#pragma once
// The read-only report of the program's tools and of what the four agents will start: shared by
// the console's check and status and the desktop's check.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry/target_file.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::registry {

struct CheckToolRow {
  std::string tool;
  std::string label;
  std::filesystem::path dir;
  bool installed = false;
  std::optional<std::string> version;  // major.minor.patch
};

struct CheckRow {
  enum class State { ok = 0, missing = 1, elsewhere = 2, broken_path = 3, disabled = 4 };
  State state = State::missing;
  std::string detail;  // the owner for elsewhere, the path for broken-path
  std::string tool;
  std::string label;
  std::string name;  // the entry name looked for
  bool required = false;
  std::optional<std::string> version;  // of the program the entry runs
  std::vector<std::string> duplicates;  // the same tool under another name, ours and foreign
  std::vector<std::string> stale;       // our own entries under an old name
};

struct CheckTarget {
  TargetFile file;
  std::vector<CheckRow> rows;            // one per catalogue tool
  std::vector<std::string> others;       // names that are none of the six expected
  std::vector<std::string> quillforge;   // entries that run QUILLFORGE's servers
  // Our entries in Claude Code's project scope, which it starts in that folder.
  std::vector<ProjectEntry> projects;
};

struct CheckReport {
  std::vector<CheckToolRow> tools;
  bool node = false;  // the private Node runtime is there
  std::vector<CheckTarget> targets;
};

std::string_view check_state_word(CheckRow::State state);

// Reads, never writes.
CheckReport check_report(const workspace::KnownDirs& dirs);

// The report as JSON, two-space indentation, keys in their fixed order, absent values as null.
std::string check_report_json(const CheckReport& report);

}  // namespace vellumar::registry
