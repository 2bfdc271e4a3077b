#pragma once
// Older releases and the maker's earlier applications installed under the local
// application-data folder. Only looks; removing or taking data over is done elsewhere.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellumar::workspace {

struct LegacyProgram {
  std::string id;
  std::string label;
  std::filesystem::path path;
  std::optional<std::filesystem::path> uninstaller;
  std::string note;
};

// In the fixed order: the old 1.x program, the document application, the board application.
std::vector<LegacyProgram> legacy_programs(const std::filesystem::path& local);

}  // namespace vellumar::workspace
