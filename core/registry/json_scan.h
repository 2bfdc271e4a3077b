#pragma once
// One pass over a JSON configuration text that checks all of it exactly as the tolerant reader
// reads it (comments and trailing commas count as white space, the rest is strict JSON) and
// notes the spans of the members the editors change, without building a value of the document.
// Agent files reach hundreds of megabytes; this pass keeps reading them linear and small.
#include <cstddef>
#include <expected>
#include <string_view>

#include "core/registry/json_span.h"

namespace vellumar::registry {

struct JsonScan {
  bool top_is_object = false;
  // When the top level is an object: its members, and those of the first member "mcpServers"
  // whose value is an object, as the span reader gives them.
  ServersView view;
  bool blanks = false;  // a comment or a trailing comma was seen: the editors need the text blanked
  // A string holds a lone surrogate escape: the JSON reader needs it mended
  // (workspace::mend_lone_surrogates).
  bool lone_surrogates = false;
};

struct JsonScanFault {
  enum class Kind { syntax, too_deep };
  Kind kind = Kind::syntax;
  size_t at = 0;  // where reading stopped: the offending byte, or the text's end
};

// Keys of the top-level members are decoded; deeper keys are only checked. `utf8_checked` says
// the caller has found the whole text to be UTF-8 already, so strings need not be checked again.
[[nodiscard]] std::expected<JsonScan, JsonScanFault> json_scan(std::string_view text,
                                                              bool utf8_checked = false);

// The reader's failure for a fault of the pass: the line and column where the JSON reader stops
// ("{} 째 줄 {} 째 칸"), or where the pass stopped when the reader has no complaint of its own (a
// NUL byte, nesting deeper than the limit).
JsonFailure json_scan_failure(std::string_view text, const JsonScanFault& fault);

// A configuration text (without its byte-order mark, not blank) checked whole; a top level that
// is no object fails.
[[nodiscard]] JsonResult<JsonScan> read_json_config(std::string_view body,
                                                    bool utf8_checked = false);

// The value whose text is body[start, end) (a span the pass or the span reader gave), read as
// the agents read it; null when it does not read.
Json json_value_at(std::string_view body, size_t start, size_t end, const JsonScan& read);

// The server map as the agents read it: the value of the last top-level member "mcpServers" when
// it is an object (members in order, a repeated name taking the last value at the place of the
// first), else null.
Json json_config_servers(std::string_view body, const JsonScan& read);

}  // namespace vellumar::registry
