#pragma once
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::cli {

// A reply record as the console prints it: two-space indentation, keys in the record's order,
// bytes that are not UTF-8 replaced.
std::string json_pretty(const nlohmann::ordered_json& value);

}  // namespace vellumar::cli
