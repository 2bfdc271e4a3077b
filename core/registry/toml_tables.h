#pragma once
// Lines and table headers of a Codex config.toml, found without a full TOML parser.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::registry {

struct TomlLine {
  std::string text;  // without its line end
  size_t start = 0;  // first byte
  size_t end = 0;    // after the content, before "\r\n" or "\n"
  size_t next = 0;   // where the following line starts
};

struct TomlTable {
  std::vector<std::string> keys;  // the header's key path; at least one, none empty
  size_t header = 0;              // index of the header line
  size_t last = 0;                // index of the last content line (or the header)
};

std::vector<TomlLine> toml_lines(std::string_view text);
std::vector<TomlTable> toml_tables(const std::vector<TomlLine>& lines);

// For each line: true when it begins inside a multi-line string, so that its text is the
// string's content and never a header or a key.
std::vector<bool> toml_string_lines(const std::vector<TomlLine>& lines);

// A table under mcp_servers for the server `name` (its main table or a deeper one).
bool toml_is_server_table(const TomlTable& table, std::string_view name);

// A non-empty line that is not a comment.
bool toml_is_content_line(std::string_view line);

// The parts of a key text cut at every ".", trimmed of white space and quotation marks.
std::vector<std::string> toml_key_parts(std::string_view key);

// The key of a key = value line, its parts decoded as TOML reads them; none for a line
// without "=".
std::optional<std::vector<std::string>> toml_line_key(std::string_view line);

// The parts of a text the body reader cannot read to the end: the text before the first header
// and each table from its header line up to the next one, as spans of the text; with the line
// (from 1) where reading stopped in each.
struct TomlUnreadable {
  std::string_view region;
  size_t line = 0;
};
std::vector<TomlUnreadable> toml_unreadable_regions(std::string_view text);

// True when the whole server map is one inline table at the top level ("mcp_servers = {...}"):
// no table of any server can be added to it.
bool toml_map_written_inline(std::string_view text);

// True when the server is written in a form that cannot be patched in place (a dotted key or
// an inline table). A leading byte-order mark is passed over.
bool toml_one_line_check(std::string_view text, std::string_view name);

}  // namespace vellumar::registry
