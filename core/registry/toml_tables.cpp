/*
 * Finds the lines, table headers and server keys of a config.toml by scanning line by line,
 * leaving values to the body reader. The text is first cut into lines with byte offsets, then a
 * pass over multi-line strings marks the lines that are string content, and only the rest may be
 * headers. Tables refer to lines by index, so a table list is good only with the line list it was
 * made from. The checks at the end build on these lists to report unreadable regions and servers
 * written in a form that has no table of its own.
 */
#include "core/registry/toml_tables.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/registry/toml_body.h"
#include "core/registry/utf8.h"
#include "core/workspace/ascii_text.h"

namespace vellumar::registry {

namespace {

constexpr std::string_view kBasicMulti = "\"\"\"";
constexpr std::string_view kLiteralMulti = "'''";

// The multi-line string a line leaves open (three quotation marks or three apostrophes, or
// empty), given the one open before it. Delimiters inside comments and one-line strings do not
// count: a comment that mentions them must not hide the headers after it.
std::string_view string_state_after(std::string_view line, std::string_view open) {
  const size_t n = line.size();
  size_t i = 0;
  for (;;) {
    if (!open.empty()) {
      const bool basic = open[0] == '"';
      size_t j = i;
      for (;;) {
        // This test comes before each look at the line, because an escape moves j by two and may
        // carry it past the end, where substr would throw.
        if (j >= n) return open;
        if (basic && line[j] == '\\') {
          j += 2;
        } else if (line.substr(j).starts_with(open)) {
          // In `"""a"""", """b` the fourth quote is content. Left over, it would start a one-line
          // string ending at the first quote of the next delimiter, and the string opened there
          // would be missed.
          j += 3;
          // Up to two more quotes belong to the string's content.
          for (int extra = 0; extra < 2 && j < n && line[j] == open[0]; ++extra) ++j;
          break;
        } else {
          ++j;
        }
      }
      open = {};
      i = j;
    }
    if (i >= n) return open;
    const std::string_view rest = line.substr(i);
    // The triple delimiters are tested before the single ones; otherwise `"""` would read as an
    // empty string followed by one more opening quote.
    if (rest.starts_with(kBasicMulti)) {
      open = kBasicMulti;
      i += 3;
    } else if (rest.starts_with(kLiteralMulti)) {
      open = kLiteralMulti;
      i += 3;
    } else if (line[i] == '#') {
      return {};
    } else if (line[i] == '"') {
      // A one-line string ends with its line even when its closing quote is missing, so it never
      // carries over. In a basic string a backslash takes the next character with it, so `\"` does
      // not close it.
      ++i;
      while (i < n && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
      ++i;
    } else if (line[i] == '\'') {
      const size_t close = line.find('\'', i + 1);
      i = close == std::string_view::npos ? n : close + 1;
    } else {
      ++i;
    }
  }
}

// The keys of a table header line, decoded as TOML reads them; none for any other line.
std::optional<std::vector<std::string>> read_header(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  if (i >= line.size() || line[i] != '[') return std::nullopt;
  const bool array = line.substr(i).starts_with("[[");
  i += array ? 2 : 1;
  // Moves i past the key path, so the closing brackets are expected right where it stops.
  auto keys = toml_read_key_path(line, i);
  if (!keys) return std::nullopt;
  for (int close = 0; close < (array ? 2 : 1); ++close, ++i)
    if (i >= line.size() || line[i] != ']') return std::nullopt;
  // Only white space or a comment may follow the brackets: `[a] # note` is a header, `[a] b` is
  // not.
  const std::string_view rest = workspace::trim_ascii(line.substr(i));
  if (!rest.empty() && rest.front() != '#') return std::nullopt;
  for (const auto& k : *keys)
    if (k.empty()) return std::nullopt;
  return keys;
}

}  // namespace

// The lines cover the text without gaps, each starting at the one before's `next`. "a\r\nb" gives
// start 0, end 1, next 3, then start 3, end 4, next 4. An empty text gives no lines, and a final
// line feed adds no empty line after it.
std::vector<TomlLine> toml_lines(std::string_view text) {
  std::vector<TomlLine> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t lf = text.find('\n', start);
    TomlLine line;
    line.start = start;
    if (lf == std::string_view::npos) {
      line.end = text.size();
      line.next = text.size();
    } else {
      // The test against start keeps `lf - 1` from wrapping round when the text begins with a line
      // feed.
      line.end = lf > start && text[lf - 1] == '\r' ? lf - 1 : lf;
      line.next = lf + 1;
    }
    line.text = std::string(text.substr(start, line.end - start));
    start = line.next;
    lines.push_back(std::move(line));
  }
  return lines;
}

bool toml_is_content_line(std::string_view line) {
  const std::string_view t = workspace::trim_ascii(line);
  return !t.empty() && t.front() != '#' && !is_blank_text(t);
}

std::vector<bool> toml_string_lines(const std::vector<TomlLine>& lines) {
  std::vector<bool> inside(lines.size(), false);
  std::string_view open;  // the delimiter of a multi-line string we are inside, if any
  for (size_t i = 0; i < lines.size(); ++i) {
    // Records the state before the line is scanned, so the line that opens a string is marked
    // false and the line that closes it true.
    inside[i] = !open.empty();
    // A header leaves no string open, so its scan is skipped. Inside a string the header test is
    // not made at all, since a content line may look like one.
    if (open.empty() && read_header(lines[i].text)) continue;
    open = string_state_after(lines[i].text, open);
  }
  return inside;
}

std::vector<TomlTable> toml_tables(const std::vector<TomlLine>& lines) {
  std::vector<TomlTable> tables;
  const std::vector<bool> in_string = toml_string_lines(lines);
  for (size_t i = 0; i < lines.size(); ++i)
    if (!in_string[i])
      if (auto keys = read_header(lines[i].text)) tables.push_back(TomlTable{std::move(*keys), i, i});
  for (size_t t = 0; t < tables.size(); ++t) {
    const size_t stop = t + 1 < tables.size() ? tables[t + 1].header : lines.size();
    for (size_t i = tables[t].header + 1; i < stop; ++i)
      if (toml_is_content_line(lines[i].text)) tables[t].last = i;
  }
  return tables;
}

// Both [mcp_servers.x] and [mcp_servers.x.env] match x; [mcp_servers] alone does not.
bool toml_is_server_table(const TomlTable& table, std::string_view name) {
  return table.keys.size() >= 2 && table.keys[0] == "mcp_servers" && table.keys[1] == name;
}

// Dots inside quotes cut as well: `mcp_servers."a.b"` gives mcp_servers, a and b. There is at
// least one part, which may be empty.
std::vector<std::string> toml_key_parts(std::string_view key) {
  std::vector<std::string> parts;
  size_t from = 0;
  for (;;) {
    const size_t dot = key.find('.', from);
    std::string_view part = workspace::trim_ascii(key.substr(from, dot == std::string_view::npos ? dot : dot - from));
    while (!part.empty() && (part.front() == '"' || part.front() == '\'')) part.remove_prefix(1);
    while (!part.empty() && (part.back() == '"' || part.back() == '\'')) part.remove_suffix(1);
    parts.emplace_back(part);
    if (dot == std::string_view::npos) break;
    from = dot + 1;
  }
  return parts;
}

std::optional<std::vector<std::string>> toml_line_key(std::string_view line) {
  size_t at = 0;
  if (auto parts = toml_read_key_path(line, at); parts && at < line.size() && line[at] == '=')
    return parts;
  // A key TOML would not read is still taken apart by its dots, so that no form the decoder
  // misses can hide a server from the refusals.
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  return toml_key_parts(line.substr(0, eq));
}

// The regions are views into `text`, which must outlive them.
std::vector<TomlUnreadable> toml_unreadable_regions(std::string_view text) {
  const auto lines = toml_lines(text);
  const auto tables = toml_tables(lines);
  std::vector<TomlUnreadable> out;
  // Line feeds counted so far, up to `counted`: the regions come in text order.
  size_t counted = 0, feeds = 0;
  // Lines [from, to) of the text, read as one body; `head` is where the region begins.
  const auto look = [&](size_t head, size_t from, size_t to) {
    // A header on the last line has no body: `from` is then past the last line, and the body is
    // the empty span at the end of the text.
    const size_t start = from < lines.size() ? lines[from].start : text.size();
    const size_t stop = to > from ? lines[to - 1].next : start;
    const TomlPairs pairs = toml_read_pairs(text.substr(start, stop - start));
    if (pairs.complete) return;
    // `stop` counts from the start of the body, so the body's own offset is added before the line
    // feeds are counted.
    const size_t at = start + pairs.stop;
    feeds += static_cast<size_t>(std::count(text.begin() + counted, text.begin() + at, '\n'));
    counted = at;
    const size_t line = 1 + feeds;
    const size_t begin = head < lines.size() ? lines[head].start : text.size();
    out.push_back({text.substr(begin, stop - begin), line});
  };
  const size_t first = tables.empty() ? lines.size() : tables.front().header;
  look(0, 0, first);
  for (size_t t = 0; t < tables.size(); ++t) {
    const size_t to = t + 1 < tables.size() ? tables[t + 1].header : lines.size();
    look(tables[t].header, tables[t].header + 1, to);
  }
  return out;
}

namespace {

// A dotted key such as mcp_servers.x has two parts and is not the whole map.
bool is_whole_map(const std::optional<std::vector<std::string>>& parts) {
  return parts && parts->size() == 1 && (*parts)[0] == "mcp_servers";
}

size_t first_header_line(const std::vector<TomlLine>& lines, const std::vector<TomlTable>& tables) {
  return tables.empty() ? lines.size() : tables.front().header;
}

}  // namespace

// Only lines before the first header count, since under a header such as [a] the same key would
// belong to that table.
bool toml_map_written_inline(std::string_view whole) {
  const auto lines = toml_lines(strip_bom(whole));
  const auto in_string = toml_string_lines(lines);
  const size_t stop = first_header_line(lines, toml_tables(lines));
  for (size_t i = 0; i < stop; ++i)
    if (!in_string[i] && is_whole_map(toml_line_key(lines[i].text))) return true;
  return false;
}

bool toml_one_line_check(std::string_view whole, std::string_view name) {
  const auto lines = toml_lines(strip_bom(whole));
  const auto tables = toml_tables(lines);
  const auto in_string = toml_string_lines(lines);
  const auto names = [&](const TomlLine& line, bool under_map) {
    const auto parts = toml_line_key(line.text);
    if (!parts) return false;
    // Under [mcp_servers] the first part is the server's name, so `x = {...}` and `x.command =
    // ...` both match x.
    if (under_map) return parts->front() == name;
    if (is_whole_map(parts)) {
      // The whole map as one inline table: the server is in it when its name is a key there.
      const Json map = toml_read_body(line.text + "\n");
      auto it = map.find("mcp_servers");
      // A line that does not read as an object gives true: when the names in the map cannot be
      // told, the server counts as written there.
      return it == map.end() || !it->is_object() || it->contains(std::string(name));
    }
    return parts->size() >= 2 && (*parts)[0] == "mcp_servers" && (*parts)[1] == name;
  };
  const size_t first_header = first_header_line(lines, tables);
  for (size_t i = 0; i < first_header; ++i)
    if (!in_string[i] && names(lines[i], false)) return true;
  for (size_t t = 0; t < tables.size(); ++t) {
    // Only the bare [mcp_servers] header is searched, because [mcp_servers.x] is the form with a
    // table of its own.
    if (tables[t].keys != std::vector<std::string>{"mcp_servers"}) continue;
    const size_t stop = t + 1 < tables.size() ? tables[t + 1].header : lines.size();
    for (size_t i = tables[t].header + 1; i < stop; ++i)
      if (!in_string[i] && names(lines[i], true)) return true;
  }
  return false;
}

}  // namespace vellumar::registry
