#include "core/registry/target_file.h"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "core/registry/config_io.h"
#include "core/registry/json_edit.h"
#include "core/registry/json_scan.h"
#include "core/registry/toml_body.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"

namespace vellumar::registry {

namespace {

std::vector<McpEntry> json_entries(const Json& servers) {
  std::vector<McpEntry> out;
  if (!servers.is_object()) return out;
  for (auto m = servers.begin(); m != servers.end(); ++m) {
    out.push_back(entry_from_value(m.key(), m->is_object() ? *m : Json::object()));
  }
  return out;
}

// `from` merged into `into`: tables member by member, anything else replaced.
void merge_into(Json& into, const Json& from) {
  if (!into.is_object() || !from.is_object()) {
    into = from;
    return;
  }
  for (auto it = from.begin(); it != from.end(); ++it) {
    auto there = into.find(it.key());
    if (there != into.end() && there->is_object() && it->is_object()) {
      merge_into(*there, *it);
    } else {
      into[it.key()] = *it;
    }
  }
}

// The servers as Codex reads them: the tables [mcp_servers.<name>] and their deeper tables, and
// servers written in one line (a dotted key or an inline table under [mcp_servers] or at the top
// level), each name once, in the order it first appears. One pass over the tables, the servers
// grouped by name, so that thousands of them cost no more than thousands of other tables.
std::vector<McpEntry> toml_entries(std::string_view text) {
  const auto lines = toml_lines(strip_bom(text));
  const auto tables = toml_tables(lines);
  const auto body = [&](size_t from, size_t to) {
    std::string b;
    for (size_t i = from; i < to; ++i) {
      b += lines[i].text;
      b += '\n';
    }
    return toml_read_body(b);
  };
  struct Server {
    std::string name;
    Json object = Json::object();
    bool own = false;  // a main table or a one-line form of its own, not only deeper tables
  };
  std::vector<Server> servers;
  std::unordered_map<std::string, size_t> index;
  const auto server = [&](const std::string& name) -> Server& {
    auto [at, fresh] = index.try_emplace(name, servers.size());
    if (fresh) servers.push_back(Server{name});
    return servers[at->second];
  };
  const auto one_line = [&](const Json& map) {
    if (!map.is_object()) return;
    for (auto it = map.begin(); it != map.end(); ++it) {
      Server& s = server(it.key());
      if (!it->is_object()) continue;
      s.own = true;
      merge_into(s.object, *it);
    }
  };
  // Deeper tables wait until the name is known to have a table or line of its own.
  std::vector<std::pair<size_t, size_t>> deeper;  // (server, table)
  const size_t first_header = tables.empty() ? lines.size() : tables.front().header;
  {
    const Json top = body(0, first_header);
    if (auto it = top.find("mcp_servers"); it != top.end()) one_line(*it);
  }
  for (size_t t = 0; t < tables.size(); ++t) {
    const TomlTable& table = tables[t];
    if (table.keys.empty() || table.keys[0] != "mcp_servers") continue;
    if (table.keys.size() == 1) {
      one_line(body(table.header + 1, table.last + 1));
      continue;
    }
    Server& s = server(table.keys[1]);
    if (table.keys.size() == 2) {
      s.own = true;
      merge_into(s.object, body(table.header + 1, table.last + 1));
    } else {
      deeper.emplace_back(index.at(table.keys[1]), t);
    }
  }
  for (const auto& [at, t] : deeper) {
    Server& s = servers[at];
    if (!s.own) continue;
    const TomlTable& table = tables[t];
    Json* into = &s.object;
    for (size_t k = 2; k < table.keys.size(); ++k) {
      Json& next = (*into)[table.keys[k]];
      if (!next.is_object()) next = Json::object();
      into = &next;
    }
    merge_into(*into, body(table.header + 1, table.last + 1));
  }
  std::vector<McpEntry> out;
  out.reserve(servers.size());
  for (Server& s : servers) out.push_back(entry_from_value(s.name, s.own ? s.object : Json::object()));
  return out;
}

}  // namespace

const Json& McpEntry::raw() const {
  static const Json empty = Json::object();
  return raw_value ? *raw_value : empty;
}

std::string url_host(std::string_view url) {
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
  }
  url = url.substr(0, url.find_first_of("/?#"));
  if (const size_t at = url.rfind('@'); at != std::string_view::npos) url.remove_prefix(at + 1);
  return std::string(url);
}

McpEntry entry_from_value(std::string_view name, const Json& object) {
  McpEntry e;
  e.name = std::string(name);
  e.raw_value = std::make_shared<const Json>(object.is_object() ? object : Json::object());
  const Json& o = *e.raw_value;
  const auto member = [&](const char* k) -> const Json* {
    auto it = o.find(k);
    return it == o.end() ? nullptr : &*it;
  };
  if (const Json* c = member("command"); c && c->is_string()) e.command = c->get<std::string>();
  if (const Json* a = member("args"); a && a->is_array()) {
    for (const Json& v : *a) {
      e.args.push_back(v.is_string() ? v.get<std::string>()
                                     : v.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
  }
  if (const Json* env = member("env"); env && env->is_object()) {
    for (auto it = env->begin(); it != env->end(); ++it) e.env_keys.push_back(it.key());
  }
  const Json* url = member("url");
  if (!url || !url->is_string()) url = member("serverUrl");
  if (url && url->is_string()) e.url_host = url_host(url->get_ref<const std::string&>());
  const Json* disabled = member("disabled");
  const Json* enabled = member("enabled");
  e.disabled = (disabled && disabled->is_boolean() && disabled->get<bool>()) ||
               (enabled && enabled->is_boolean() && !enabled->get<bool>());
  return e;
}

std::optional<RegistryError> utf8_error(std::string_view bytes) {
  if (!is_valid_utf8(bytes)) return RegistryError::read("UTF-8 이 아닙니다");
  return std::nullopt;
}

RegistryResult<std::string> check_utf8(std::string bytes) {
  if (auto error = utf8_error(bytes)) return std::unexpected(*error);
  return bytes;
}

namespace {

// `scan` keeps the one-pass reading of a JSON text that is not blank.
RegistryResult<std::vector<McpEntry>> entries_of(workspace::FileFlavour flavour,
                                                 std::string_view text, bool utf8_checked,
                                                 std::optional<JsonScan>* scan) {
  if (flavour == workspace::FileFlavour::Toml) return toml_entries(text);
  const std::string_view body = strip_bom(text);
  if (is_blank_text(body)) return std::vector<McpEntry>();
  auto read = read_json_config(body, utf8_checked);
  if (!read) return std::unexpected(RegistryError::read(json_error_text(read.error())));
  std::vector<McpEntry> entries = json_entries(json_config_servers(body, *read));
  if (scan) *scan = std::move(*read);
  return entries;
}

}  // namespace

RegistryResult<std::vector<McpEntry>> parse_entries(workspace::FileFlavour flavour,
                                                   std::string_view text) {
  return entries_of(flavour, text, false, nullptr);
}

std::vector<ProjectEntry> claude_project_entries(std::string_view text) {
  std::vector<ProjectEntry> out;
  const std::string_view body = strip_bom(text);
  if (is_blank_text(body)) return out;
  auto read = read_json_config(body);
  if (!read) return out;
  std::string storage;
  const std::string_view blanked = read->blanks ? blank_json_comments_if_any(body, storage) : body;
  auto projects = json_project_servers(blanked, *read);
  if (!projects) return out;
  for (const JsonProjectServers& project : *projects)
    for (const JsonMember& m : project.servers.members) {
      const Json value = json_value_at(body, m.value_start, m.value_end, *read);
      McpEntry entry = entry_from_value(m.key, value.is_object() ? value : Json::object());
      // Claude Code starts it whatever its "disabled" says.
      entry.disabled = false;
      out.push_back({project.project, std::move(entry)});
    }
  return out;
}

const McpEntry* entry_by_name(const std::vector<McpEntry>& entries, std::string_view name) {
  for (const auto& e : entries)
    if (e.name == name) return &e;
  return nullptr;
}

TargetFile read_target(workspace::ConfigTarget target, const workspace::KnownDirs& dirs) {
  return read_target(target, dirs, nullptr);
}

TargetFile read_target(workspace::ConfigTarget target, const workspace::KnownDirs& dirs,
                       KeptRead* keep) {
  TargetFile f;
  f.target = target;
  f.label = std::string(workspace::target_label(target));
  f.path = workspace::agent_config_path(target, dirs);
  f.app_present = workspace::agent_present(target, dirs);
  auto read = read_config_retry(f.path);
  if (!read) {
    f.error = read.error();
    return f;
  }
  if (!read->has_value()) {
    if (keep) keep->file = ConfigRead{false, {}};
    return f;
  }
  std::string& bytes = **read;
  f.exists = true;
  f.bytes = bytes.size();
  f.bom = std::string_view(bytes).starts_with(kBom);
  f.crlf = bytes.find("\r\n") != std::string::npos;
  auto text = check_utf8(std::move(bytes));
  if (!text) {
    f.error = registry_error_text(text.error());
    return f;
  }
  std::optional<JsonScan> scan;
  auto entries = entries_of(workspace::target_flavour(target), *text, true, keep ? &scan : nullptr);
  if (!entries) {
    f.error = registry_error_text(entries.error());
    return f;
  }
  f.entries = std::move(*entries);
  // Claude Code starts a server whatever its "disabled" says: the entry is what the agent runs.
  if (target == workspace::ConfigTarget::ClaudeCode)
    for (McpEntry& e : f.entries) e.disabled = false;
  if (keep) {
    keep->file = ConfigRead{true, std::move(*text)};
    keep->json = std::move(scan);
  }
  return f;
}

}  // namespace vellumar::registry
