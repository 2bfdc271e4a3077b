#pragma once
// Format-keeping JSON edits: only the changed span is rewritten, every other byte stays.
#include <optional>
#include <string>
#include <string_view>

#include "core/registry/json_span.h"
#include "core/registry/json_text.h"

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

}  // namespace vellumar::registry
