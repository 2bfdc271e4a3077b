#pragma once
// Expected texts that hold a path inside JSON: a Windows path's backslashes are escaped there.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumar::testing {

// `text` as a JSON string, quotes included, escaped as the system's writers escape it.
inline std::string json_string(std::string_view text) { return nlohmann::json(std::string(text)).dump(); }

}  // namespace vellumar::testing
