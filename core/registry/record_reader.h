#pragma once
// Reading the program's own JSON files into records: unknown keys are ignored, while a listed
// key given twice within one record, a missing required key or a value of the wrong type fails
// the whole read. The error texts are descriptions; callers put their own prefix in front.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/result.h"

namespace vellumar::registry {

// Which objects are records: the keys leading to them from the top ("*" stands for any key,
// so {"items", "*"} is every member of "items"), and the keys they list.
struct RecordShape {
  std::vector<std::string> path;
  std::vector<std::string> keys;
};

// Parses exactly one JSON value with nothing but white space around it. A leading byte-order
// mark is refused (the JSON reader would skip it silently). Members that repeat outside the
// records (map entries) keep the later value.
[[nodiscard]] Result<nlohmann::json> parse_records(std::string_view text,
                                                   const std::vector<RecordShape>& shapes);

// Typed members of a record object. Missing required members and wrong types fail.
[[nodiscard]] Result<std::string> member_text(const nlohmann::json& record, const char* key);
[[nodiscard]] Result<std::optional<std::string>> member_text_or_null(const nlohmann::json& record,
                                                                     const char* key);
[[nodiscard]] Result<const nlohmann::json*> member_object(const nlohmann::json& record,
                                                          const char* key);

}  // namespace vellumar::registry
