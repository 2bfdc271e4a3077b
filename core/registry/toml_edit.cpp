#include "core/registry/toml_edit.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/toml_body.h"
#include "core/registry/toml_tables.h"
#include "core/registry/utf8.h"

namespace vellumar::registry {

namespace {

constexpr std::string_view kOwnedKeys[] = {"command",             "args", "env",
                                           "startup_timeout_sec", "url",  "http_headers"};

// A JSON string is also a TOML basic string, except that TOML forbids a raw DEL.
std::string basic_string_of(std::string_view s) {
  std::string out = Json(std::string(s)).dump(-1, ' ', false, Json::error_handler_t::replace);
  for (size_t p = out.find('\x7F'); p != std::string::npos; p = out.find('\x7F', p))
    out.replace(p, 1, "\\u007f");
  return out;
}

bool literal_ok(std::string_view s) {
  for (char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\'' || (u < 0x20 && c != '\t') || u == 0x7F) return false;
  }
  return true;
}

RegistryError shape_error(std::string_view detail) {
  return RegistryError::shape(
      fmt::format("config.toml 을 자리만 고칠 수 없는 꼴입니다({})", detail));
}

bool is_owned(std::string_view key) {
  for (auto k : kOwnedKeys)
    if (k == key) return true;
  return false;
}

struct Split {
  std::string_view bom;
  std::string_view body;
};

Split split_bom(std::string_view text) {
  const std::string_view body = strip_bom(text);
  return {text.substr(0, text.size() - body.size()), body};
}

// The body of the old main table as one text, with where each line begins in it.
struct Body {
  std::string text;
  std::vector<size_t> line_at;  // body offset of each line, from header + 1
};

Body body_of(const std::vector<TomlLine>& lines, const TomlTable& t) {
  Body b;
  for (size_t i = t.header + 1; i <= t.last; ++i) {
    b.line_at.push_back(b.text.size());
    b.text += lines[i].text;
    b.text += '\n';
  }
  return b;
}

size_t line_of(const Body& b, size_t offset) {
  size_t k = 0;
  while (k + 1 < b.line_at.size() && b.line_at[k + 1] <= offset) ++k;
  return k;
}

// What is carried over from the server's old tables, each part preceded by its line ends.
RegistryResult<std::string> carried(std::string_view text, const std::vector<TomlLine>& lines,
                                    const std::vector<TomlTable>& tables, std::string_view name,
                                    std::string_view le) {
  std::string out;
  const RegistryError unreadable = shape_error(fmt::format("{} 의 값을 끝까지 읽지 못함", name));
  // A key carried once, even when the main table stands twice.
  std::vector<std::vector<std::string>> kept;
  for (const auto& main : tables) {
    if (!toml_is_server_table(main, name) || main.keys.size() != 2 || main.last == main.header)
      continue;
    const Body body = body_of(lines, main);
    const TomlPairs pairs = toml_read_pairs(body.text);
    if (!pairs.complete) return std::unexpected(unreadable);
    size_t next_free = 0;  // first body line not yet taken by a pair
    for (const TomlPair& pair : pairs.pairs) {
      const size_t first = line_of(body, pair.start);
      const size_t last = line_of(body, pair.end == 0 ? 0 : pair.end - 1);
      // Two pairs on one line: not a shape we can move line by line.
      if (first < next_free) return std::unexpected(unreadable);
      next_free = last + 1;
      // A dotted key under an owned one ("env.K") is part of what the new table writes.
      if (is_owned(pair.key) || std::find(kept.begin(), kept.end(), pair.path) != kept.end())
        continue;
      kept.push_back(pair.path);
      // The whole pair moves, every line of a value that spans several lines included.
      for (size_t k = first; k <= last; ++k) {
        out += le;
        out += lines[main.header + 1 + k].text;
      }
    }
  }
  for (const auto& t : tables) {
    if (!toml_is_server_table(t, name) || t.keys.size() < 3 || t.keys[2] == "env") continue;
    out += le;
    out += le;
    out += text.substr(lines[t.header].start, lines[t.last].end - lines[t.header].start);
  }
  return out;
}

size_t trailing_line_end_bytes(std::string_view s) {
  size_t n = 0;
  while (n < s.size() && (s[s.size() - 1 - n] == '\n' || s[s.size() - 1 - n] == '\r')) ++n;
  return n;
}

// Where the cut of a table ends: the first line after its last one that is not blank.
size_t cut_end(std::string_view text, const std::vector<TomlLine>& lines, const TomlTable& t) {
  for (size_t i = t.last + 1; i < lines.size(); ++i)
    if (!is_blank_text(lines[i].text)) return lines[i].start;
  return text.size();
}

std::string remove_tables(std::string_view text, const std::vector<TomlLine>& lines,
                          const std::vector<TomlTable>& tables, std::string_view name,
                          size_t skip_first) {
  std::string out;
  size_t copied = 0;
  size_t seen = 0;
  for (const auto& t : tables) {
    if (!toml_is_server_table(t, name)) continue;
    if (seen++ < skip_first) continue;
    const size_t from = lines[t.header].start;
    if (from < copied) continue;
    out.append(text.substr(copied, from - copied));
    copied = cut_end(text, lines, t);
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace

std::string toml_key(std::string_view key) {
  bool bare = !key.empty();
  for (char c : key) {
    bare = bare && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_');
  }
  return bare ? std::string(key) : basic_string_of(key);
}

std::string toml_value(const Json& v) {
  if (v.is_null()) return "''";
  if (v.is_boolean() || v.is_number()) return v.dump();
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    return literal_ok(s) ? "'" + s + "'" : basic_string_of(s);
  }
  std::string out;
  if (v.is_array()) {
    out = "[";
    for (size_t i = 0; i < v.size(); ++i) {
      if (i > 0) out += ", ";
      out += toml_value(v[i]);
    }
    return out + "]";
  }
  out = "{ ";
  bool first = true;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (!first) out += ", ";
    first = false;
    out += toml_key(it.key()) + " = " + toml_value(*it);
  }
  return out + " }";
}

std::string toml_server_table(std::string_view name, const Json& entry,
                              std::string_view line_end) {
  const auto member = [&](const char* k) -> const Json* {
    if (!entry.is_object()) return nullptr;
    auto it = entry.find(k);
    return it == entry.end() ? nullptr : &*it;
  };
  const auto filled = [&](const char* k, bool array) {
    const Json* v = member(k);
    return v != nullptr && (array ? v->is_array() : v->is_object()) && !v->empty();
  };
  std::vector<std::string> lines{fmt::format("[mcp_servers.{}]", toml_key(name))};
  if (const Json* command = member("command")) {
    lines.push_back("command = " + toml_value(*command));
    if (filled("args", true)) lines.push_back("args = " + toml_value(*member("args")));
    if (filled("env", false)) lines.push_back("env = " + toml_value(*member("env")));
    lines.push_back("startup_timeout_sec = 60");
  }
  if (const Json* url = member("url")) {
    lines.push_back("url = " + toml_value(*url));
    if (filled("headers", false))
      lines.push_back("http_headers = " + toml_value(*member("headers")));
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += line_end;
    out += lines[i];
  }
  return out;
}

RegistryResult<std::string> toml_put_server(std::string_view whole, std::string_view name,
                                            const Json& entry) {
  const auto [bom, text] = split_bom(whole);
  if (toml_map_written_inline(text)) {
    return std::unexpected(shape_error("mcp_servers 을 한 줄 표로 적음"));
  }
  const std::string_view le = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  const auto lines = toml_lines(text);
  const auto tables = toml_tables(lines);
  auto carry = carried(text, lines, tables, name, le);
  if (!carry) return std::unexpected(carry.error());
  const std::string block = toml_server_table(name, entry, le) + *carry;

  std::vector<size_t> mine;
  for (size_t i = 0; i < tables.size(); ++i)
    if (toml_is_server_table(tables[i], name)) mine.push_back(i);

  std::string out(bom);
  if (mine.empty()) {
    if (text.empty()) return out + block + std::string(le);
    out += text;
    if (!text.ends_with('\n')) out += le;
    const bool has_content = text.find_first_not_of("\r\n") != std::string_view::npos;
    if (has_content && trailing_line_end_bytes(out) < 2 * le.size()) out += le;
    return out + block + std::string(le);
  }
  bool foreign_between = false;
  for (size_t i = mine.front(); i <= mine.back(); ++i)
    foreign_between = foreign_between || !toml_is_server_table(tables[i], name);
  const TomlTable& first = tables[mine.front()];
  if (!foreign_between) {
    const TomlTable& last = tables[mine.back()];
    out += text.substr(0, lines[first.header].start);
    out += block;
    out += text.substr(lines[last.last].end);
    return out;
  }
  out += text.substr(0, lines[first.header].start);
  out += block;
  out += le;
  // The later tables of the server go as in a removal; their positions shift with the prefix.
  const std::string tail = remove_tables(text, lines, tables, name, 1);
  const size_t keep_from = lines[first.last].next;
  out += std::string_view(tail).substr(keep_from);
  return out;
}

std::string toml_remove_server(std::string_view whole, std::string_view name) {
  const auto [bom, text] = split_bom(whole);
  const auto lines = toml_lines(text);
  const auto tables = toml_tables(lines);
  return std::string(bom) + remove_tables(text, lines, tables, name, 0);
}

RegistryError toml_one_line_error(std::string_view name) {
  return shape_error(fmt::format("{} 을 한 줄 표로 적음", name));
}

}  // namespace vellumar::registry
