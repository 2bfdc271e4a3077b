#pragma once
// The pieces of the teacher's Markdown work files that the dated sources read: "## " sections
// with their table rows, and cell clean-up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace vellumar::board {

struct MdSection {
  std::string heading;  // without its "#" marks; empty before the first heading
  std::vector<std::vector<std::string>> rows;  // table rows, separator rows left out
  std::vector<std::string> lines;              // every line but the heading, table rows too
};

// Split at lines that begin with "##" and a space or tab; deeper headings are ordinary lines.
std::vector<MdSection> md_sections(std::string_view text);

// The heading's first character when it is one digit directly followed by "."; "10." is none.
std::optional<char> heading_number(std::string_view heading);

// Without "**" and backticks, trimmed.
std::string clean_cell(std::string_view text);

// clean_cell, with "MCP", "01 MCP" and "DB 매니저" named "드라이브 DB 매니저".
std::string session_alias(std::string_view text);

// The file's text without leading byte-order marks; fails when it is missing, unreadable,
// longer than `max_bytes` (the text says the bound) or not UTF-8.
[[nodiscard]] Result<std::string> read_text_file(const std::string& path, std::size_t max_bytes);

}  // namespace vellumar::board
