#include "core/registry/json_text.h"

#include <cstdio>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/utf8.h"

namespace vellumar::registry {

std::string blank_json_comments(std::string_view in) {
  std::string out(in);
  const size_t n = out.size();
  size_t comma = 0;
  bool pending = false;
  size_t i = 0;
  while (i < n) {
    const char c = out[i];
    if (c == ' ' || c == '\t' || c == '\f' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '"') {
      pending = false;
      ++i;
      while (i < n && out[i] != '"') i += out[i] == '\\' ? 2 : 1;
      i = i < n ? i + 1 : n;
    } else if (c == ',') {
      comma = i;
      pending = true;
      ++i;
    } else if (c == '/' && i + 1 < n && out[i + 1] == '*') {
      size_t j = i + 2;
      while (j + 1 < n && !(out[j] == '*' && out[j + 1] == '/')) ++j;
      const size_t stop = j + 1 < n ? j + 2 : n;
      for (size_t k = i; k < stop; ++k)
        if (out[k] != '\r' && out[k] != '\n') out[k] = ' ';
      i = stop;
    } else if (c == '/' && i + 1 < n && out[i + 1] == '/') {
      while (i < n && out[i] != '\n') {
        if (out[i] != '\r') out[i] = ' ';
        ++i;
      }
    } else if ((c == ']' || c == '}') && pending) {
      out[comma] = ' ';
      pending = false;
      ++i;
    } else {
      pending = false;
      ++i;
    }
  }
  // Blanking can cut a multi-byte character that sat inside a comment's neighbour; never
  // hand the reader broken text it did not have before.
  if (!is_valid_utf8(out)) return std::string(in);
  return out;
}

JsonResult<Json> parse_json_text(std::string_view text) {
  if (is_blank_text(text)) return Json::object();
  const std::string blanked = blank_json_comments(text);
  try {
    Json value = Json::parse(blanked);
    if (!value.is_object()) return std::unexpected(JsonFailure::not_an_object());
    return value;
  } catch (const nlohmann::json::parse_error& e) {
    size_t line = 0, column = 0;
    const char* at = std::strstr(e.what(), " at line ");
    if (at == nullptr || std::sscanf(at, " at line %zu, column %zu", &line, &column) != 2) {
      // The reader named only a byte; count lines the same way it does.
      line = 1, column = 0;
      for (size_t k = 0; k < e.byte && k < blanked.size(); ++k) {
        if (blanked[k] == '\n') ++line, column = 0;
        else ++column;
      }
    }
    return std::unexpected(JsonFailure::because(fmt::format("{} 째 줄 {} 째 칸", line, column)));
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(JsonFailure::because(e.what()));
  }
}

std::string json_error_text(const JsonFailure& f) {
  switch (f.kind) {
    case JsonFailure::Kind::reason:
      return fmt::format("JSON 을 읽지 못했습니다({})", f.text);
    case JsonFailure::Kind::not_object:
      return "맨 바깥이 { } 가 아닙니다";
    case JsonFailure::Kind::shape:
      return f.text;
  }
  return f.text;
}

RegistryError registry_error_of(const JsonFailure& f) {
  if (f.kind == JsonFailure::Kind::shape) return RegistryError::shape(f.text);
  return RegistryError::read(json_error_text(f));
}

}  // namespace vellumar::registry
