#pragma once
// Byte spans of the members of a JSON text, so edits can touch only what they change.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry/json_text.h"

namespace vellumar::registry {

struct JsonMember {
  std::string key;  // decoded
  size_t key_start = 0;    // the key's opening quotation mark
  size_t key_end = 0;      // after its closing quotation mark
  size_t value_start = 0;  // first byte of the value
  size_t value_end = 0;    // after the value's last byte
  bool operator==(const JsonMember&) const = default;
};

struct JsonSpanObject {
  std::vector<JsonMember> members;  // text order, duplicates kept
  size_t open = 0;                  // the "{"
  size_t end = 0;                   // after the "}"
};

struct JsonSpan {
  size_t start = 0;
  size_t end = 0;
};

struct ServersView {
  JsonSpanObject top;
  // The first top-level "mcpServers" whose value is an object.
  std::optional<size_t> servers_index;
  std::optional<JsonSpanObject> servers;
  // The first top-level "mcpServers" whose value is not an object.
  std::optional<size_t> non_object_index;
};

// Span reader failures are "{message}, {position} 바이트째".
[[nodiscard]] std::expected<JsonSpanObject, std::string> json_read_object(std::string_view text,
                                                                          size_t pos);
[[nodiscard]] std::expected<JsonSpan, std::string> json_read_string(std::string_view text,
                                                                    size_t pos);
[[nodiscard]] std::expected<JsonSpan, std::string> json_read_value(std::string_view text,
                                                                   size_t pos);

// Give it the blanked text; the positions hold in the unblanked text too.
[[nodiscard]] JsonResult<ServersView> json_find_servers(std::string_view blanked);

}  // namespace vellumar::registry
