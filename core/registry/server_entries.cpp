#include "core/registry/server_entries.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/registry/json_edit.h"
#include "core/registry/target_file.h"
#include "core/registry/toml_edit.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"

namespace vellumar::registry {
namespace fs = std::filesystem;
using workspace::ConfigTarget;
using workspace::FileFlavour;

namespace {

constexpr std::array<std::string_view, 8> kOwnedMembers = {
    "type", "command", "args", "env", "url", "serverUrl", "headers", "disabled"};

bool owned(std::string_view key) {
  for (std::string_view k : kOwnedMembers)
    if (k == key) return true;
  return false;
}

std::span<const std::string_view> compared_members(FileFlavour flavour) {
  static constexpr std::array<std::string_view, 6> claude = {"type", "command", "args",
                                                             "env",  "url",     "headers"};
  static constexpr std::array<std::string_view, 5> antigravity = {"command", "args", "env",
                                                                  "serverUrl", "headers"};
  static constexpr std::array<std::string_view, 5> codex = {"command", "args", "env", "url",
                                                            "http_headers"};
  switch (flavour) {
    case FileFlavour::Json: return claude;
    case FileFlavour::AntigravityJson: return antigravity;
    case FileFlavour::Toml: return codex;
  }
  return claude;
}

const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json null_value;
  if (!object.is_object()) return null_value;
  auto it = object.find(key);
  return it == object.end() ? null_value : *it;
}

RegistryResult<std::string> put_json(std::string_view text, FileFlavour flavour,
                                     std::string_view name, const Json& entry) {
  auto entries = parse_entries(flavour, text);
  if (!entries) return std::unexpected(entries.error());
  Json shaped = workspace::entry_for_target(entry, flavour);
  if (const McpEntry* existing = entry_by_name(*entries, name)) {
    // Members the teacher (or the agent) added stay, after the owned ones.
    for (const auto& [key, value] : existing->raw().items())
      if (!owned(key) && !shaped.contains(key)) shaped[key] = value;
    // Claude keeps a switch-off; Antigravity's entry is written switched on.
    if (flavour == FileFlavour::Json && existing->raw().contains("disabled"))
      shaped["disabled"] = existing->raw().at("disabled");
  }
  auto edited = write_json_text(text, "mcpServers", name, shaped);
  if (!edited) return std::unexpected(registry_error_of(edited.error()));
  return *edited;
}

RegistryResult<std::string> remove_json(std::string_view text, std::string_view name) {
  if (is_blank_text(strip_bom(text))) return std::string(text);
  std::string current(text);
  // Every copy goes, however many: a capped loop would report a removal that left one behind.
  // Each pass that changes the text shortens it, so the loop ends.
  for (;;) {
    auto edited = remove_json_member(current, name);
    if (!edited) return std::unexpected(registry_error_of(edited.error()));
    if (*edited == current) break;
    current = std::move(*edited);
  }
  return current;
}

RegistryResult<PutResult> write_edit(ConfigTarget target, const workspace::KnownDirs& dirs,
                                     const ConfigEdit& edit) {
  const fs::path path = workspace::agent_config_path(target, dirs);
  return write_config_file(path, edit);
}

}  // namespace

bool json_equal(const Json& a, const Json& b) {
  if (a.is_object() && b.is_object()) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a.items()) {
      auto it = b.find(key);
      if (it == b.end() || !json_equal(value, *it)) return false;
    }
    return true;
  }
  if (a.is_array() && b.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!json_equal(a[i], b[i])) return false;
    return true;
  }
  return a == b;
}

bool entry_same(const McpEntry& existing, const Json& wanted, FileFlavour flavour) {
  Json shaped = workspace::entry_for_target(wanted, flavour);
  if (flavour == FileFlavour::Toml && shaped.contains("headers")) {
    shaped["http_headers"] = shaped["headers"];
    shaped.erase("headers");
  }
  if (existing.disabled) return false;
  for (std::string_view key : compared_members(flavour))
    if (!json_equal(member_or_null(existing.raw(), key), member_or_null(shaped, key))) return false;
  return true;
}

RegistryResult<PutResult> put_entries(ConfigTarget target, const workspace::KnownDirs& dirs,
                                      std::string_view name, const Json& entry) {
  const FileFlavour flavour = workspace::target_flavour(target);
  return write_edit(target, dirs, [&](const std::string& text) -> RegistryResult<std::string> {
    if (flavour != FileFlavour::Toml) return put_json(text, flavour, name, entry);
    auto entries = parse_entries(flavour, text);
    if (!entries) return std::unexpected(entries.error());
    if (toml_one_line_check(text, name)) return std::unexpected(toml_one_line_error(name));
    return toml_put_server(text, name, entry);
  });
}

RegistryResult<PutResult> remove_entries(ConfigTarget target, const workspace::KnownDirs& dirs,
                                         std::string_view name) {
  const FileFlavour flavour = workspace::target_flavour(target);
  return write_edit(target, dirs, [&](const std::string& text) -> RegistryResult<std::string> {
    if (flavour != FileFlavour::Toml) return remove_json(text, name);
    if (toml_one_line_check(text, name)) return std::unexpected(toml_one_line_error(name));
    return toml_remove_server(text, name);
  });
}

}  // namespace vellumar::registry
