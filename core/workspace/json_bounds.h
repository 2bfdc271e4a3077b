#pragma once
// The bounds every JSON read of the program keeps, whoever wrote the text: a file on disk, a
// feed, an agent's output line, a message from the window.
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::workspace {

// Far deeper than any real file, and shallow enough that copying, comparing or writing out
// what was read can never exhaust the stack.
inline constexpr std::size_t kJsonDepthLimit = 256;

// Where a text breaks the bounds: nesting of arrays and objects deeper than the limit, or a NUL
// byte (never valid in JSON, and the JSON reader takes it for the end of the text, so whatever
// follows it would go unread).
struct JsonBoundsBreach {
  std::size_t at = 0;     // byte position of the NUL or of the bracket one level too deep
  bool too_deep = false;  // else a NUL byte
};

// Linear and allocation-free; brackets inside strings do not count.
std::optional<JsonBoundsBreach> json_bounds_breach(std::string_view text);

inline bool json_within_bounds(std::string_view text) { return !json_bounds_breach(text); }

// The JSON reader behind the bounds: a discarded value when the text breaks them or is no JSON.
nlohmann::json parse_json_bounded(std::string_view text);
// In one pass whatever the number of members (a member named twice keeps its first place and
// its last value).
nlohmann::ordered_json parse_ordered_json_bounded(std::string_view text);
// The same, noting in `repeated` (when given) every top-level key whose value names a member
// twice, and every top-level key given twice itself.
nlohmann::ordered_json parse_ordered_json_noting_repeats(std::string_view text,
                                                         std::set<std::string>* repeated);
// The same reader for a text already found within the bounds (or a value inside one that was):
// no second pass over it.
nlohmann::ordered_json parse_ordered_json_within_bounds(std::string_view text);

// The JSON reader's complaint about a text, when it has one: its description (which names the
// line and column) and the byte where it stopped.
struct JsonReaderFault {
  std::string what;
  std::size_t byte = 0;
};
std::optional<JsonReaderFault> json_reader_fault(std::string_view text);

// Why the text does not read: the bound it breaks, or the JSON reader's own description (which
// names the line and column); "syntax error" when it reads after all.
std::string json_fault(std::string_view text);

// The same told in Korean for the reader's complaints, where the text reaches a teacher: "3 째 줄
// 14 째 칸: JSON 으로 읽을 수 없습니다", or "JSON 이 끝나기 전에 글이 끝났습니다".
std::string json_fault_korean(std::string_view text);

// The 1-based line and column (in bytes, as the JSON reader counts them) of a byte position.
struct TextPlace {
  std::size_t line = 1;
  std::size_t column = 1;
};
TextPlace text_place(std::string_view text, std::size_t at);

// The JSON text with every escaped lone UTF-16 surrogate inside a string ("\ud800" without its
// partner) written "\ufffd": the agents' readers and the page take such a string, the JSON reader
// refuses it. The length stays, so every position holds. Give it a text without comments.
std::string mend_lone_surrogates(std::string_view text);

}  // namespace vellumar::workspace
