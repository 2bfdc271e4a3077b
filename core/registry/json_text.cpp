#include "core/registry/json_text.h"

#include <algorithm>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/json_scan.h"
#include "core/registry/utf8.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::registry {

size_t json_string_end(std::string_view s, size_t from) {
  const char* b = s.data();
  size_t i = from;
  for (;;) {
    const void* q = i < s.size() ? std::memchr(b + i, '"', s.size() - i) : nullptr;
    if (q == nullptr) return std::string_view::npos;
    const size_t at = static_cast<const char*>(q) - b;
    // A quotation mark after an odd run of reverse solidi is escaped.
    size_t slashes = 0;
    while (at - slashes > from && b[at - slashes - 1] == '\\') ++slashes;
    if (slashes % 2 == 0) return at + 1;
    i = at + 1;
  }
}

namespace {

// Calls blank(from, to) for each comment and each trailing comma, in text order.
template <class Blank>
void find_blanks(std::string_view s, Blank&& blank) {
  const char* b = s.data();
  const size_t n = s.size();
  size_t comma = 0;
  bool pending = false;
  size_t i = 0;
  while (i < n) {
    switch (b[i]) {
      case ' ': case '\t': case '\f': case '\r': case '\n':
        ++i;
        break;
      case '"':
        pending = false;
        i = std::min(json_string_end(s, i + 1), n);
        break;
      case ',':
        comma = i;
        pending = true;
        ++i;
        break;
      case '/':
        if (i + 1 < n && b[i + 1] == '*') {
          const size_t close = s.find("*/", i + 2);
          const size_t stop = close == std::string_view::npos ? n : close + 2;
          blank(i, stop);
          i = stop;
        } else if (i + 1 < n && b[i + 1] == '/') {
          const void* lf = std::memchr(b + i, '\n', n - i);
          const size_t stop = lf == nullptr ? n : static_cast<const char*>(lf) - b;
          blank(i, stop);
          i = stop;
        } else {
          pending = false;
          ++i;
        }
        break;
      case ']': case '}':
        if (pending) blank(comma, comma + 1);
        pending = false;
        ++i;
        break;
      default:
        pending = false;
        ++i;
    }
  }
}

void blank_range(std::string& out, size_t from, size_t to) {
  for (size_t k = from; k < to; ++k)
    if (out[k] != '\r' && out[k] != '\n') out[k] = ' ';
}

}  // namespace

std::string blank_json_comments(std::string_view in) {
  std::string out(in);
  bool changed = false;
  find_blanks(in, [&](size_t from, size_t to) {
    blank_range(out, from, to);
    changed = true;
  });
  // Never hand the reader broken text it did not have before.
  if (changed && !is_valid_utf8(out)) return std::string(in);
  return out;
}

std::string_view blank_json_comments_if_any(std::string_view in, std::string& storage) {
  bool copied = false;
  find_blanks(in, [&](size_t from, size_t to) {
    if (!copied) storage.assign(in);
    copied = true;
    blank_range(storage, from, to);
  });
  if (!copied || !is_valid_utf8(storage)) return in;
  return storage;
}

JsonResult<Json> parse_json_text(std::string_view text) {
  if (is_blank_text(text)) return Json::object();
  // The pass checks the whole text first, bounds included, so the reader below neither fails
  // nor builds anything deeper than the limit.
  auto scan = json_scan(text);
  if (!scan) return std::unexpected(json_scan_failure(text, scan.error()));
  if (!scan->top_is_object) return std::unexpected(JsonFailure::not_an_object());
  std::string readable = scan->blanks ? blank_json_comments(text) : std::string(text);
  if (scan->lone_surrogates) readable = workspace::mend_lone_surrogates(readable);
  Json value = Json::parse(readable, nullptr, false);
  if (value.is_discarded()) return std::unexpected(json_scan_failure(text, JsonScanFault{}));
  return value;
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
