#pragma once
// Reading one text member of a JSON object, for records whose other members may be anything.
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::workspace {

// The member's text; none when the value is not an object or the member is missing or not text.
std::optional<std::string> json_text_at(const nlohmann::ordered_json& object, const char* key);

// The same with an empty text for none.
std::string json_text_or_empty(const nlohmann::ordered_json& object, const char* key);

}  // namespace vellumar::workspace
