#include "core/registry/own_entries.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/registry/launch.h"
#include "core/workspace/ascii_text.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::registry {
namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

bool is_alias(const ToolSpec& tool, std::string_view name) {
  for (std::string_view alias : tool_aliases(tool))
    if (alias == name) return true;
  return false;
}

const ordered_json* raw_member(const McpEntry& entry, const char* key) {
  if (!entry.raw().is_object()) return nullptr;
  auto it = entry.raw().find(key);
  return it == entry.raw().end() ? nullptr : &*it;
}

// The first of two members that is present (the second only when the first is absent).
const ordered_json* raw_member_either(const McpEntry& entry, const char* first,
                                      const char* second) {
  const ordered_json* v = raw_member(entry, first);
  return v ? v : raw_member(entry, second);
}

}  // namespace

std::span<const std::string_view> tool_aliases(const ToolSpec& tool) {
  static constexpr std::array<std::string_view, 2> hwpx{"hwpx", "hwpx-mcp"};
  static constexpr std::array<std::string_view, 3> hands{"claude-hands", "claude_hands", "hands"};
  static constexpr std::array<std::string_view, 3> kakao{"kakao-pc", "kakao_pc", "kakao-pc-mcp"};
  static constexpr std::array<std::string_view, 3> docs{"docs", "docs-mcp", "quillforge-docs"};
  static constexpr std::array<std::string_view, 3> law{"law", "law-mcp", "quillforge-law"};
  if (tool.id == "hwpx") return hwpx;
  if (tool.id == "claude-hands") return hands;
  if (tool.id == "kakao-pc") return kakao;
  if (tool.id == "docs") return docs;
  if (tool.id == "law") return law;
  return {};
}

std::string path_key(std::string_view text) {
  std::string out = workspace::ascii_lower(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::vector<std::string> entry_path_args(const McpEntry& entry) {
  std::vector<std::string> out;
  if (entry.command) out.push_back(*entry.command);
  for (const std::string& a : entry.args)
    if (a.find('\\') != std::string::npos || a.find('/') != std::string::npos) out.push_back(a);
  return out;
}

bool entry_uses_quillforge(const McpEntry& entry) {
  for (const std::string& p : entry_path_args(entry)) {
    std::string low = workspace::ascii_lower(p);
    if (low.find("\\quillforge\\") != std::string::npos ||
        low.find("/quillforge/") != std::string::npos)
      return true;
  }
  return false;
}

std::vector<fs::path> own_folders(const fs::path& local) {
  std::vector<fs::path> out;
  for (const ToolSpec& tool : tool_specs()) out.push_back(tool_dir(tool, local));
  out.push_back(programs_dir(local) / "vellumar-node");
  out.push_back(programs_dir(local) / "vellumar-relay");
  return out;
}

std::vector<std::string> own_root_prefixes(const fs::path& local) {
  std::vector<std::string> out;
  for (const fs::path& folder : own_folders(local)) {
    std::string key = path_key(folder.string());
    while (key.ends_with('\\')) key.pop_back();
    out.push_back(key + '\\');
  }
  return out;
}

bool entry_is_ours(std::span<const std::string> roots, const McpEntry& entry) {
  for (const std::string& p : entry_path_args(entry)) {
    std::string key = path_key(p);
    for (const std::string& root : roots)
      if (key.starts_with(root)) return true;
  }
  return false;
}

bool entry_launches_tool(const ToolSpec& tool, const McpEntry& entry, const fs::path& local) {
  if (tool.id == "law" && entry.command &&
      path_key(*entry.command) == path_key(relay_program(local).string())) {
    for (const std::string& a : entry.args)
      if (a == "law") return true;
  }
  std::string dir = path_key(tool_dir(tool, local).string());
  while (dir.ends_with('\\')) dir.pop_back();
  dir += '\\';
  for (const std::string& p : entry_path_args(entry))
    if (path_key(p).starts_with(dir)) return true;
  return false;
}

std::optional<workspace::Version> entry_program_version(const McpEntry& entry) {
  for (const std::string& a : entry.args) {
    std::string low = workspace::ascii_lower(a);
    if (!low.ends_with(".mjs") && !low.ends_with(".js") && !low.ends_with(".cjs")) continue;
    fs::path folder = fs::path(a).parent_path();
    for (int i = 0; i < 4 && !folder.empty(); ++i) {
      if (auto v = json_file_version(folder / "package.json")) return v;
      if (folder == folder.parent_path()) break;
      folder = folder.parent_path();
    }
    return std::nullopt;
  }
  if (!entry.command) return std::nullopt;
  const fs::path command(*entry.command);
  if (!workspace::ascii_lower(command.filename().string()).starts_with("python")) return std::nullopt;
  for (std::size_t i = 0; i + 1 < entry.args.size(); ++i) {
    if (entry.args[i] != "-m") continue;
    const std::string& module = entry.args[i + 1];
    const std::string package = module.substr(0, module.find('.'));
    const fs::path python_dir = command.parent_path();
    if (auto v = python_package_version(python_dir, package)) return v;
    return json_file_version(python_dir.parent_path() / "BUILD.json");
  }
  return std::nullopt;
}

AliasEntries find_alias_entries(const ToolSpec& tool, workspace::ConfigTarget target,
                                std::span<const McpEntry> entries, const fs::path& local) {
  AliasEntries out;
  const std::string current = tool_entry_name(tool, target);
  for (const McpEntry& e : entries) {
    if (e.name == current) continue;
    const bool launches = entry_launches_tool(tool, e, local);
    const bool alias = is_alias(tool, e.name);
    const bool quillforge = entry_uses_quillforge(e);
    if (launches || (alias && quillforge))
      out.ours.push_back(e.name);
    else if (alias)
      out.others.push_back(e.name);
  }
  return out;
}

std::string remote_host(std::string_view address) {
  std::size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  address = address.substr(0, address.find_first_of("/?"));
  return workspace::ascii_lower(address);
}

std::optional<std::string> remote_entry_parts(const McpEntry& entry,
                                              std::optional<std::string_view> module_address) {
  if (!module_address) return std::nullopt;
  const ordered_json* url = raw_member_either(entry, "url", "serverUrl");
  if (!url || !url->is_string()) return std::nullopt;
  if (remote_host(url->get_ref<const std::string&>()) != remote_host(*module_address))
    return std::nullopt;
  const ordered_json* headers = raw_member_either(entry, "headers", "http_headers");
  if (!headers || !headers->is_object()) return std::nullopt;
  for (const auto& [name, value] : headers->items()) {
    if (workspace::ascii_lower(name) != "authorization") continue;
    if (!value.is_string()) return std::nullopt;
    std::string_view token = workspace::trim_ascii(value.get_ref<const std::string&>());
    if (token.size() > 6 && token.starts_with("Bearer ")) token = workspace::trim_ascii(token.substr(7));
    if (token.empty()) return std::nullopt;
    return std::string(token);
  }
  return std::nullopt;
}

}  // namespace vellumar::registry
