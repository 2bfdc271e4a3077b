#pragma once
// Tolerant reading of agent JSON files: comments and trailing commas are allowed.
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/registry/registry_error.h"

namespace vellumar::registry {

using Json = nlohmann::ordered_json;

// Why a JSON text could not be read or patched.
struct JsonFailure {
  enum class Kind {
    reason,      // the text could not be read; `text` says where and why
    not_object,  // the top level is not an object
    shape,       // readable, but a form the editors refuse to patch; `text` is the whole message
  };
  Kind kind = Kind::reason;
  std::string text;

  static JsonFailure because(std::string t) { return {Kind::reason, std::move(t)}; }
  static JsonFailure not_an_object() { return {Kind::not_object, {}}; }
  static JsonFailure refused(std::string t) { return {Kind::shape, std::move(t)}; }
  bool operator==(const JsonFailure&) const = default;
};

template <class T>
using JsonResult = std::expected<T, JsonFailure>;

// Same length as the input; comments and trailing commas become spaces, line ends stay.
std::string blank_json_comments(std::string_view text);

// The same as a view: the text itself when it holds nothing to blank, else `storage` blanked.
std::string_view blank_json_comments_if_any(std::string_view text, std::string& storage);

// The position after the closing quotation mark of a string whose content starts at `from`, or
// npos when it is not closed. A reverse solidus steps over the byte after it.
size_t json_string_end(std::string_view text, size_t from);

// An empty or blank text is an empty object. The text must not carry a byte-order mark.
[[nodiscard]] JsonResult<Json> parse_json_text(std::string_view text);

// "JSON 을 읽지 못했습니다(...)", "맨 바깥이 { } 가 아닙니다", or the refusal text.
std::string json_error_text(const JsonFailure& f);

// The writers' error for a failed JSON edit: a refusal stays a shape error, the rest are read errors.
RegistryError registry_error_of(const JsonFailure& f);

}  // namespace vellumar::registry
