#pragma once
// JSON text written again compactly without losing anything a peer matches on: members stay
// in the order read and numbers keep the exact text they were written with.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::cli {

struct CompactJson {
  std::string text;  // the whole value, compact
  bool is_array = false;
  std::vector<std::string> elements;  // the array's elements, each compact (arrays only)
  // Top-level object members a JSON-RPC relay looks at: the compact text of "id" unless it
  // is null, and whether "method" is the string "initialize".
  std::optional<std::string> id;
  bool initialize = false;
};

// Parses one JSON value (surrounding JSON white space allowed); none when it is not JSON.
std::optional<CompactJson> compact_json(std::string_view text);

}  // namespace vellumar::cli
