#include "core/registry/tools.h"

#include <array>
#include <system_error>

namespace vellumar::registry {
namespace fs = std::filesystem;

namespace {
constexpr std::array<ToolSpec, 6> kTools = {{
    {"hwpx", "한글 문서", "hwpx-mcp", 1},
    {"claude-hands", "창 조작", "claude-hands", 1},
    {"kakao-pc", "카카오톡", "kakao-pc", 1},
    {"docs", "문서·엑셀", "docs-mcp", 1},
    {"law", "법령", "law-mcp", 0},
    {"work-chrome", "업무 크롬", "work-chrome", 0},
}};
}  // namespace

std::span<const ToolSpec> tool_specs() { return kTools; }

const ToolSpec* tool_by_id(std::string_view id) {
  for (const auto& t : kTools)
    if (t.id == id) return &t;
  return nullptr;
}

fs::path tool_dir(const ToolSpec& tool, const fs::path& local) {
  return local / "Programs" / std::string(tool.folder);
}

fs::path tool_entry_file(const ToolSpec& tool) {
  if (tool.id == "law") return "law-mcp.mjs";
  if (tool.id == "hwpx") return "hwpx-mcp.mjs";
  if (tool.id == "docs") return "docs-mcp.mjs";
  if (tool.id == "kakao-pc" || tool.id == "claude-hands") return fs::path("python") / "python.exe";
  return "work-chrome.mjs";
}

bool tool_entry_exists(const ToolSpec& tool, const fs::path& local) {
  std::error_code ec;
  return fs::exists(tool_dir(tool, local) / tool_entry_file(tool), ec);
}

}  // namespace vellumar::registry
