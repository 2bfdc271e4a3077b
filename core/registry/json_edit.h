#pragma once
// Format-keeping JSON edits: only the changed span is rewritten, every other byte stays.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/registry/json_scan.h"
#include "core/registry/json_span.h"
#include "core/registry/json_text.h"
#include "core/registry/text_edit.h"

namespace vellumar::registry {

// How newly written text is laid out, taken from the existing file.
struct JsonLayout {
  std::string unit = "  ";      // one level of indentation (spaces and tabs)
  std::string line_end = "\n";  // "\n" or "\r\n"
  bool operator==(const JsonLayout&) const = default;
};

// The layout of a text (no byte-order mark) whose top-level object is `top`.
JsonLayout json_layout(std::string_view text, const JsonSpanObject& top);

// A member's indentation, or none when something other than spaces and tabs precedes it on its
// line ("inline").
std::optional<std::string> json_member_indent(std::string_view text, const JsonMember& m);

// Without indentation the value is compact; with one, objects and arrays are spread over lines.
std::string write_json_value(const Json& value, const std::optional<std::string>& indent,
                             const JsonLayout& layout);

// Sets member `second_key` of the object under the top-level member `first_key`.
[[nodiscard]] JsonResult<std::string> write_json_text(std::string_view text,
                                                      std::string_view first_key,
                                                      std::string_view second_key,
                                                      const Json& value);

// The text without the first member `name` of the top-level "mcpServers" object; unchanged
// when there is none.
[[nodiscard]] JsonResult<std::string> remove_json_member(std::string_view text,
                                                         std::string_view name);

// The same edits as replacements of the bytes of `text`, so a large file is not copied to
// change a few lines of it. `read` is the one-pass reading of the text after its byte-order mark
// (the editors then read nothing again); without it they read with the span reader. The removal
// takes every server of the name, as often as it stands.
[[nodiscard]] JsonResult<TextEdit> json_set_edit(std::string_view text, const JsonScan* read,
                                                 std::string_view first_key,
                                                 std::string_view second_key, const Json& value);
[[nodiscard]] JsonResult<TextEdit> json_remove_all_edit(std::string_view text,
                                                        const JsonScan* read,
                                                        std::string_view name);

// The removal of several names at once; each name's own refusal goes to its entry, and the
// other names are still taken out.
struct JsonRemoval {
  std::string_view name;
  std::optional<JsonFailure> failure;
  bool changed = false;  // its removal changed the text
};
[[nodiscard]] JsonResult<TextEdit> json_remove_each_edit(std::string_view text,
                                                         const JsonScan* read,
                                                         std::span<JsonRemoval> names);

// Claude Code's project scope: the server map of each project folder
// (projects["<folder>"].mcpServers), which Claude Code starts in that folder. Every top-level
// "projects" and every folder counts, a repeated one too. `blanked` is the body blanked.
struct JsonProjectServers {
  std::string project;  // the folder, decoded
  JsonSpanObject servers;
};
[[nodiscard]] JsonResult<std::vector<JsonProjectServers>> json_project_servers(
    std::string_view blanked, const JsonScan& read);

// Every server of each (project, name) taken out of that project's map (its every copy), as
// replacements of the text.
[[nodiscard]] JsonResult<TextEdit> json_remove_project_edit(
    std::string_view text, const JsonScan& read,
    std::span<const std::pair<std::string, std::string>> which);

}  // namespace vellumar::registry
