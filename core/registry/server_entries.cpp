#include "core/registry/server_entries.h"

#include <array>
#include <functional>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/config_check.h"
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

// The one-pass reading of a JSON body that is not blank: the caller's when it has one, else a
// fresh one, kept in `fresh`.
RegistryResult<const JsonScan*> reading_of(std::string_view body, const JsonScan* read,
                                           std::optional<JsonScan>& fresh) {
  if (read) return read;
  // The writer has checked the text for UTF-8.
  auto r = read_json_config(body, true);
  if (!r) return std::unexpected(RegistryError::read(json_error_text(r.error())));
  return &fresh.emplace(std::move(*r));
}

// `read`: the one-pass reading of the text, when the caller has it.
RegistryResult<TextEdit> put_json(std::string_view text, FileFlavour flavour,
                                  std::string_view name, const Json& entry,
                                  const JsonScan* read) {
  const std::string_view body = strip_bom(text);
  std::optional<JsonScan> fresh;
  Json servers;
  if (!is_blank_text(body)) {
    auto reading = reading_of(body, read, fresh);
    if (!reading) return std::unexpected(reading.error());
    read = *reading;
    servers = json_config_servers(body, *read);
  }
  Json shaped = workspace::entry_for_target(entry, flavour);
  if (servers.is_object()) {
    if (auto it = servers.find(name); it != servers.end()) {
      static const Json empty = Json::object();
      const Json& raw = it->is_object() ? *it : empty;
      // Members the teacher (or the agent) added stay, after the owned ones.
      for (const auto& [key, value] : raw.items())
        if (!owned(key) && !shaped.contains(key)) shaped[key] = value;
      // Claude keeps a switch-off; Antigravity's entry is written switched on.
      if (flavour == FileFlavour::Json && raw.contains("disabled"))
        shaped["disabled"] = raw.at("disabled");
    }
  }
  auto edited = json_set_edit(text, read, "mcpServers", name, shaped);
  if (!edited) return std::unexpected(registry_error_of(edited.error()));
  return std::move(*edited);
}

// Writes through the safe writer, starting from the caller's reading when there is one: its
// parse serves the first pass only, the one that works on exactly those bytes.
RegistryResult<PutResult> write_edit(
    ConfigTarget target, const workspace::KnownDirs& dirs, KeptRead* kept,
    const std::function<RegistryResult<TextEdit>(const std::string&, const JsonScan*)>& edit) {
  const fs::path path = workspace::agent_config_path(target, dirs);
  ConfigRead* first = kept && kept->file ? &*kept->file : nullptr;
  const JsonScan* first_read = first && kept->json ? &*kept->json : nullptr;
  bool first_pass = true;
  auto written = write_config_patch(
      path,
      [&](const std::string& text) {
        const JsonScan* read = std::exchange(first_pass, false) ? first_read : nullptr;
        return edit(text, read);
      },
      {}, first, config_check_for(workspace::target_flavour(target)));
  // Its bytes are gone to the writer: the reading serves one write only.
  if (kept) *kept = KeptRead{};
  return written;
}

RegistryResult<TextEdit> whole(std::string_view text, RegistryResult<std::string> next) {
  if (!next) return std::unexpected(std::move(next.error()));
  return TextEdit::whole(text, std::move(*next));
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

RegistryResult<TextEdit> put_entry_edit(FileFlavour flavour, std::string_view text,
                                        std::string_view name, const Json& entry,
                                        const JsonScan* read) {
  if (flavour != FileFlavour::Toml) return put_json(text, flavour, name, entry, read);
  if (toml_one_line_check(text, name)) return std::unexpected(toml_one_line_error(name));
  return whole(text, toml_put_server(text, name, entry));
}

RegistryResult<PutResult> put_entries(ConfigTarget target, const workspace::KnownDirs& dirs,
                                      std::string_view name, const Json& entry, KeptRead* kept) {
  const FileFlavour flavour = workspace::target_flavour(target);
  return write_edit(target, dirs, kept,
                    [&](const std::string& text, const JsonScan* read) {
                      return put_entry_edit(flavour, text, name, entry, read);
                    });
}

RegistryResult<PutResult> remove_entries(ConfigTarget target, const workspace::KnownDirs& dirs,
                                         std::string_view name, KeptRead* kept) {
  const std::string names[] = {std::string(name)};
  return std::move(remove_entries_each(target, dirs, names, kept).front());
}

RegistryResult<TextEdit> remove_entries_edit(FileFlavour flavour, std::string_view text,
                                             std::span<const std::string> names,
                                             std::span<NameRemoval> each, const JsonScan* read) {
  for (NameRemoval& r : each) r = NameRemoval{};
  TextEdit edit;
  if (flavour == FileFlavour::Toml) {
    // Small files: one name after the other on the whole text.
    std::string current(text);
    for (size_t i = 0; i < names.size(); ++i) {
      if (toml_one_line_check(current, names[i])) {
        each[i].refused = toml_one_line_error(names[i]);
        continue;
      }
      std::string next = toml_remove_server(current, names[i]);
      each[i].changed = next != current;
      current = std::move(next);
    }
    edit = TextEdit::whole(text, std::move(current));
  } else {
    const std::string_view body = strip_bom(text);
    if (is_blank_text(body)) return TextEdit();
    std::optional<JsonScan> fresh;
    auto reading = reading_of(body, read, fresh);
    if (!reading) return std::unexpected(reading.error());
    std::vector<JsonRemoval> removals;
    for (const std::string& name : names) removals.push_back({name});
    auto cut = json_remove_each_edit(text, *reading, removals);
    if (!cut) return std::unexpected(registry_error_of(cut.error()));
    for (size_t i = 0; i < names.size(); ++i) {
      if (removals[i].failure) each[i].refused = registry_error_of(*removals[i].failure);
      each[i].changed = removals[i].changed;
    }
    edit = std::move(*cut);
  }
  // One name that cannot go leaves the whole file as it is: the rows then tell exactly what the
  // agent still starts.
  for (size_t i = 0; i < names.size(); ++i)
    if (each[i].refused) return std::unexpected(*each[i].refused);
  return edit;
}

std::vector<RegistryResult<PutResult>> remove_entries_each(ConfigTarget target,
                                                           const workspace::KnownDirs& dirs,
                                                           std::span<const std::string> names,
                                                           KeptRead* kept) {
  const FileFlavour flavour = workspace::target_flavour(target);
  // Per name, from the last pass of the edit.
  std::vector<NameRemoval> each(names.size());
  auto written = write_edit(target, dirs, kept, [&](const std::string& text, const JsonScan* read) {
    return remove_entries_edit(flavour, text, names, each, read);
  });
  std::optional<size_t> blocking;  // the first name refused
  for (size_t i = 0; i < names.size() && !blocking; ++i)
    if (each[i].refused) blocking = i;
  std::vector<RegistryResult<PutResult>> out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (each[i].refused) {
      out.push_back(std::unexpected(*each[i].refused));
    } else if (!written && blocking) {
      out.push_back(std::unexpected(RegistryError::shape(fmt::format(
          "같은 파일의 {} 을(를) 뺄 수 없어 이 파일은 고치지 않았습니다", names[*blocking]))));
    } else if (!written) {
      // The file could not be locked, read or written: nothing of the name went.
      out.push_back(std::unexpected(written.error()));
    } else if (each[i].changed) {
      out.push_back(*written);
    } else {
      // Nothing of the name was there: no change, whatever became of the others.
      out.push_back(PutResult{false, workspace::agent_config_path(target, dirs), {}});
    }
  }
  return out;
}

RegistryResult<PutResult> remove_project_entries(
    const workspace::KnownDirs& dirs, std::span<const std::pair<std::string, std::string>> which) {
  return write_edit(ConfigTarget::ClaudeCode, dirs, nullptr,
                    [&](const std::string& text, const JsonScan*) -> RegistryResult<TextEdit> {
                      const std::string_view body = strip_bom(text);
                      if (is_blank_text(body)) return TextEdit();
                      std::optional<JsonScan> fresh;
                      auto reading = reading_of(body, nullptr, fresh);
                      if (!reading) return std::unexpected(reading.error());
                      auto edit = json_remove_project_edit(text, **reading, which);
                      if (!edit) return std::unexpected(registry_error_of(edit.error()));
                      return std::move(*edit);
                    });
}

}  // namespace vellumar::registry
