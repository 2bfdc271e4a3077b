#include "core/workspace/json_bounds.h"

#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/workspace/json_sax_accept.h"

namespace vellumar::workspace {

std::optional<JsonBoundsBreach> json_bounds_breach(std::string_view text) {
  if (const void* nul = std::memchr(text.data(), '\0', text.size())) {
    return JsonBoundsBreach{static_cast<std::size_t>(static_cast<const char*>(nul) - text.data()),
                            false};
  }
  const char* const b = text.data();
  const std::size_t n = text.size();
  std::size_t depth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    switch (b[i]) {
      case '"':
        // Skip the string: a quotation mark after an odd run of reverse solidi is escaped.
        for (++i; i < n; ++i) {
          if (b[i] == '\\') ++i;
          else if (b[i] == '"') break;
        }
        break;
      case '[':
      case '{':
        if (++depth > kJsonDepthLimit) return JsonBoundsBreach{i, true};
        break;
      case ']':
      case '}':
        // Unbalanced closers are the reader's to refuse.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

nlohmann::json parse_json_bounded(std::string_view text) {
  if (!json_within_bounds(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

nlohmann::ordered_json parse_ordered_json_bounded(std::string_view text) {
  if (!json_within_bounds(text)) {
    return nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded);
  }
  return nlohmann::ordered_json::parse(text, nullptr, false);
}

namespace {

// Reads the text once more, without building a value, for the JSON reader's description.
struct FaultReader : JsonSaxAccept<nlohmann::json> {
  std::optional<JsonReaderFault> fault;
  bool parse_error(std::size_t byte, const std::string&,
                   const nlohmann::detail::exception& e) override {
    fault = JsonReaderFault{e.what(), byte};
    return false;
  }
};

}  // namespace

std::string json_fault(std::string_view text) {
  if (auto breach = json_bounds_breach(text)) {
    const TextPlace at = text_place(text, breach->at);
    if (breach->too_deep)
      return fmt::format("{} 째 줄 {} 째 칸: {} 겹보다 깊이 겹쳐 있음", at.line, at.column,
                         kJsonDepthLimit);
    return fmt::format("{} 째 줄 {} 째 칸: NUL 바이트", at.line, at.column);
  }
  if (auto fault = json_reader_fault(text)) return std::move(fault->what);
  return "syntax error";
}

std::string json_fault_korean(std::string_view text) {
  if (json_bounds_breach(text)) return json_fault(text);
  auto fault = json_reader_fault(text);
  if (!fault) return "JSON 으로 읽을 수 없습니다";
  // The reader counts the bytes it took, the one it stopped at included.
  const std::size_t at = fault->byte > 0 ? fault->byte - 1 : 0;
  if (at >= text.size() || text.find_first_not_of(" \t\r\n", at) == std::string_view::npos)
    return "JSON 이 끝나기 전에 글이 끝났습니다";
  const TextPlace place = text_place(text, at);
  return fmt::format("{} 째 줄 {} 째 칸: JSON 으로 읽을 수 없습니다", place.line, place.column);
}

std::optional<JsonReaderFault> json_reader_fault(std::string_view text) {
  FaultReader reader;
  (void)nlohmann::json::sax_parse(text.begin(), text.end(), &reader,
                                  nlohmann::detail::input_format_t::json, true, false);
  return std::move(reader.fault);
}

TextPlace text_place(std::string_view text, std::size_t at) {
  TextPlace place;
  const std::size_t end = at < text.size() ? at : text.size();
  for (std::size_t k = 0; k < end; ++k) {
    if (text[k] == '\n') {
      ++place.line;
      place.column = 1;
    } else {
      ++place.column;
    }
  }
  return place;
}

}  // namespace vellumar::workspace
