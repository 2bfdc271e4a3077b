#include "core/board/md_sections.h"

#include <cerrno>
#include <cstring>

#include "core/workspace/bounded_read.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::board {

namespace {

std::string remove_all(std::string text, std::string_view what) {
  for (std::size_t at; (at = text.find(what)) != std::string::npos;) text.erase(at, what.size());
  return text;
}

bool separator_row(std::string_view t) {
  if (!t.ends_with('|')) return false;
  for (char c : t)
    if (c != '|' && c != '-' && c != ':' && c != ' ' && c != '\t') return false;
  return true;
}

std::vector<std::string> table_cells(std::string_view t) {
  t.remove_prefix(1);
  if (t.ends_with('|')) t.remove_suffix(1);
  std::vector<std::string> cells;
  for (;;) {
    std::size_t bar = t.find('|');
    cells.emplace_back(workspace::trim_unicode(t.substr(0, bar)));
    if (bar == std::string_view::npos) return cells;
    t.remove_prefix(bar + 1);
  }
}

}  // namespace

std::vector<MdSection> md_sections(std::string_view text) {
  std::vector<MdSection> sections(1);
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() > 2 && line.starts_with("##") && (line[2] == ' ' || line[2] == '\t')) {
      std::string_view h = line;
      while (h.starts_with('#')) h.remove_prefix(1);
      sections.push_back(MdSection{std::string(workspace::trim_unicode(h)), {}, {}});
      continue;
    }
    MdSection& current = sections.back();
    current.lines.emplace_back(line);
    std::string_view t = workspace::trim_unicode(line);
    if (t.starts_with('|') && !separator_row(t)) current.rows.push_back(table_cells(t));
  }
  return sections;
}

std::optional<char> heading_number(std::string_view heading) {
  if (heading.size() >= 2 && heading[0] >= '0' && heading[0] <= '9' && heading[1] == '.')
    return heading[0];
  return std::nullopt;
}

std::string clean_cell(std::string_view text) {
  std::string t = remove_all(remove_all(std::string(text), "**"), "`");
  return std::string(workspace::trim_unicode(t));
}

std::string session_alias(std::string_view text) {
  std::string t = clean_cell(text);
  if (t == "MCP" || t == "01 MCP" || t == "DB 매니저") return "드라이브 DB 매니저";
  return t;
}

Result<std::string> read_text_file(const std::string& path, std::size_t max_bytes) {
  std::string bytes = TRY(workspace::read_file_bounded(path, max_bytes));
  if (!workspace::is_valid_utf8(bytes)) return fail("UTF-8 텍스트가 아닙니다");
  std::size_t start = 0;
  while (bytes.compare(start, 3, "\xEF\xBB\xBF") == 0) start += 3;
  return bytes.substr(start);
}

}  // namespace vellumar::board
