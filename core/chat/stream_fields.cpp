#include "core/chat/stream_fields.h"

#include <nlohmann/json.hpp>

#include "core/chat/mask_secrets.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {

using nlohmann::json;

const json& json_at(const json& value, std::string_view key) {
  static const json null_value;
  if (!value.is_object()) return null_value;
  auto it = value.find(key);
  return it == value.end() ? null_value : *it;
}

std::string json_str(const json& value, std::string_view key) {
  const json& v = json_at(value, key);
  return v.is_string() ? v.get<std::string>() : std::string();
}

std::uint64_t json_u64(const json& value, std::string_view key) {
  const json& v = json_at(value, key);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0)
    return static_cast<std::uint64_t>(v.get<std::int64_t>());
  return 0;
}

std::optional<std::string> first_nonempty(std::initializer_list<std::string> candidates) {
  for (const auto& c : candidates)
    if (!c.empty()) return c;
  return std::nullopt;
}

std::optional<std::string> first_nonblank(std::initializer_list<std::string> candidates) {
  for (const auto& c : candidates)
    if (!workspace::trim_unicode(c).empty()) return c;
  return std::nullopt;
}

std::string or_error_word(const std::optional<std::string>& text) {
  return text ? *text : std::string("오류");
}

std::string tool_summary(const json& input) {
  if (!input.is_object()) return {};
  static constexpr std::string_view keys[] = {
      "file_path", "path",         "pattern", "command", "query", "url",  "description",
      "CommandLine", "Path", "AbsolutePath", "Query", "Url", "title"};
  for (auto key : keys) {
    const json& v = json_at(input, key);
    if (v.is_string()) return mask_secrets(workspace::truncate_chars(v.get<std::string>(), 120));
  }
  return {};
}

std::string first_line_trimmed(std::string_view text) {
  auto nl = text.find('\n');
  if (nl != std::string_view::npos) text = text.substr(0, nl);
  return std::string(workspace::trim_unicode(text));
}

}  // namespace vellumar::chat
