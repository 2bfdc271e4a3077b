#pragma once
// One pass over a JSON text that builds and copies nothing: whether it is one JSON value, whether
// writing it again compactly (as compact_json does) would give the very same bytes, and where the
// parts a JSON-RPC relay looks at lie. Messages that are compact already go on as they came.
#include <optional>
#include <string_view>
#include <vector>

namespace vellumar::cli {

struct JsonScan {
  // compact_json would write exactly these bytes: no white space between tokens, no escape it
  // would write otherwise ("\/", "\u...."), no "-0".
  bool compact = true;
  bool is_array = false;
  std::vector<std::string_view> elements;  // a top-level array's elements, as written
  // The last top-level member "id" and "method" of an object, their values as written. When a
  // top-level key holds an escape, `keys_plain` is false and the members are not told.
  bool keys_plain = true;
  std::optional<std::string_view> id;
  std::optional<std::string_view> method;
};

// The text must be valid UTF-8 (the relay checks every line it reads); JSON white space may
// surround the value. None when the text is not one JSON value, by the JSON reader's rules
// (which end the text at a NUL byte).
std::optional<JsonScan> json_scan(std::string_view text);

}  // namespace vellumar::cli
