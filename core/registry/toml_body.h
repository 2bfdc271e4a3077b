#pragma once
// Reading the key = value lines of one TOML table body into a JSON object.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/registry/json_text.h"

namespace vellumar::registry {

// The pairs of a body in order; a pair that cannot be read ends the reading, and the pairs
// before it remain. A repeated key keeps its first place and takes the last value. A dotted key
// sets the value inside the tables its parts name, as TOML reads it.
Json toml_read_body(std::string_view body);

struct TomlPair {
  std::string key;                // the first part of the key
  std::vector<std::string> path;  // every part of the key, decoded
  size_t start = 0;               // the key's first byte
  size_t value_start = 0;         // the value's first byte
  size_t end = 0;                 // after the value's last byte
};

struct TomlPairs {
  std::vector<TomlPair> pairs;
  bool complete = false;  // the whole body was read (only white space and comments remain)
  size_t stop = 0;        // where reading ended: the text's end, or the pair it could not read
};

// Where each pair stands in the body, for editors that move whole pairs.
TomlPairs toml_read_pairs(std::string_view body);

// A dotted key as TOML reads it, from `pos` in one line: basic strings (escapes decoded),
// literal strings and bare parts, with blanks around the dots. A bare part runs to the next
// dot, quote, bracket or "=" (blanks at its end dropped). `pos` ends after the last part and
// the blanks behind it; none when no key stands there.
std::optional<std::vector<std::string>> toml_read_key_path(std::string_view text, size_t& pos);

}  // namespace vellumar::registry
