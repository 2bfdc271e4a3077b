/*
 * Answers where each tool is installed, which version is there, and whether it may be updated. A
 * fixed catalogue gives the folder under a local root, the version is read from the place that
 * tool keeps it, and `tool_state` compares it with the allowed version. `tools_status` joins these
 * with the pins into table rows. Nothing is cached, so each call looks at the disk again.
 */
#include "core/registry/tools.h"

#include <array>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/install_stamp.h"
#include "core/registry/lenient_read.h"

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

// Ids match exactly, case included; an unknown id gives a null pointer that callers must test
// unless the id is known to be in the catalogue.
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
  // With the error code a failed lookup gives false instead of throwing.
  return fs::exists(tool_dir(tool, local) / tool_entry_file(tool), ec);
}

using workspace::Version;

std::optional<Version> json_file_version(const fs::path& file) {
  auto doc = read_json_object_file(file);
  if (!doc) return std::nullopt;
  auto it = doc->find("version");
  // A version written as a number, such as 1, counts as none.
  if (it == doc->end() || !it->is_string()) return std::nullopt;
  return workspace::version_parse(it->get<std::string>());
}

// The highest version among "<package>-<version>.dist-info" folders of the Python's packages.
std::optional<Version> python_package_version(const fs::path& python, std::string_view package) {
  std::error_code ec;
  fs::directory_iterator it(python / "Lib" / "site-packages", ec);
  if (ec) return std::nullopt;
  // The dash keeps a longer package name that merely begins the same way from matching.
  const std::string prefix = std::string(package) + "-";
  std::optional<Version> best;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!name.starts_with(prefix) || !name.ends_with(".dist-info")) continue;
    auto v = workspace::version_parse(name.substr(prefix.size()));
    // Versions are compared by number, not as text, so 1.10.0 wins over 1.2.0 whatever order the
    // folders come in.
    if (v && (!best || *best < *v)) best = v;
  }
  return best;
}


std::string version_text(const Version& v) { return fmt::format("{}.{}.{}", v.major, v.minor, v.patch); }

std::optional<Version> tool_installed_version(const ToolSpec& tool, const fs::path& local) {
  const fs::path t = tool_dir(tool, local);
  if (tool.id == "claude-hands") return python_package_version(t / "python", "claude_hands");
  if (tool.id == "kakao-pc") {
    // A version in BUILD.json wins even when the package folder shows a higher one; the package is
    // asked only when the file gives none.
    if (auto v = json_file_version(t / "BUILD.json")) return v;
    return python_package_version(t / "python", "kakao_pc_mcp");
  }
  if (tool.id == "hwpx") return json_file_version(t / "package.json");
  return json_file_version(t / std::string(kStampFile));
}

std::string tool_state_label(ToolState state, bool broken, const std::optional<Version>& installed) {
  // Broken goes before every state, so a copy of the right version without its entry file still
  // asks for a new install.
  if (broken) return "다시 설치 필요(깨져 있음)";
  switch (state) {
    case ToolState::not_installed: return "미설치";
    case ToolState::update_needed: return "업데이트 필요";
    case ToolState::version_unknown: return "다시 설치 필요(버전 모름)";
    case ToolState::up_to_date: return "최신 버전";
    case ToolState::higher_kept:
      return fmt::format("더 높은 버전 {} 있음(그대로 둠)", installed ? version_text(*installed) : "");
  }
  return "";
}

// The order matters: `installed` may be read only after the test that it holds a version. Allowed
// 2.0.9 against installed 2.1.0 gives higher_kept.
ToolState tool_state(bool folder_missing, const std::optional<Version>& installed,
                     const Version& allowed) {
  if (folder_missing) return ToolState::not_installed;
  if (!installed) return ToolState::version_unknown;
  if (*installed < allowed) return ToolState::update_needed;
  if (allowed < *installed) return ToolState::higher_kept;
  return ToolState::up_to_date;
}

std::vector<ToolStatusRow> tools_status(const fs::path& local, std::span<const PinEntry> pins) {
  std::vector<ToolStatusRow> rows;
  for (std::string_view id : {"hwpx", "claude-hands", "kakao-pc"}) {
    // The ids in the list above are all in the catalogue, so the pointer is never null here.
    const ToolSpec& tool = *tool_by_id(id);
    const fs::path dir = tool_dir(tool, local);
    std::error_code ec;
    const bool folder_missing = !fs::is_directory(dir, ec);
    // Broken means the folder is there but the entry file is not; a missing folder is not broken.
    const bool broken = !folder_missing && !fs::exists(dir / tool_entry_file(tool), ec);
    const auto installed = tool_installed_version(tool, local);
    ToolStatusRow row;
    row.id = std::string(tool.id);
    row.label = std::string(tool.label);
    if (installed) row.installed = version_text(*installed);
    const PinEntry* pin = nullptr;
    // The loop runs to the end, so the last pin for a tool wins.
    for (const auto& p : pins)
      if (p.tool == id) pin = &p;
    if (pin) {
      row.package = pin->pin.package;
      row.allowed = pin->pin.version;
      row.from = pin->source;
    }
    auto allowed = pin ? workspace::version_parse(pin->pin.version) : std::nullopt;
    // Without a pin, or with one whose version cannot be parsed, there is nothing to compare with,
    // so no update is offered even for a broken copy. The row still shows the pin's text.
    if (!allowed) {
      row.status = broken ? "다시 설치 필요(깨져 있음)" : folder_missing ? "미설치" : "받을 판 목록 없음";
      row.can_update = false;
    } else {
      ToolState state = tool_state(folder_missing, installed, *allowed);
      row.status = tool_state_label(state, broken, installed);
      // A broken copy can be updated in any state, even when its version equals the allowed one or
      // is higher.
      row.can_update = state == ToolState::not_installed || state == ToolState::update_needed ||
                       state == ToolState::version_unknown || broken;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vellumar::registry
