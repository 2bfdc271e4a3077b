/*
 * Looks up one member and returns a copy of its text; json_text_or_empty goes through
 * json_text_at, so both accept the same values.
 */
#include "core/workspace/json_member.h"

#include <nlohmann/json.hpp>

namespace vellumar::workspace {

std::optional<std::string> json_text_at(const nlohmann::ordered_json& object, const char* key) {
  if (!object.is_object()) return std::nullopt;
  // Unlike the const operator[], find may be asked for a missing key.
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string json_text_or_empty(const nlohmann::ordered_json& object, const char* key) {
  return json_text_at(object, key).value_or(std::string());
}

}  // namespace vellumar::workspace
