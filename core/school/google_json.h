#pragma once
// Strict JSON reading for the Google records and cache: a member named twice in one object
// makes the text unreadable (nlohmann alone would silently keep the last one). For the .cpp
// files of this folder only (pulls in nlohmann/json.hpp).
#include <string_view>

#include <nlohmann/json.hpp>

namespace vellumar::school {

// The parsed value, or a discarded value when the text is not one JSON value (white space
// around it allowed) or an object repeats a member.
nlohmann::ordered_json google_json_parse(std::string_view text);

// Drops a leading UTF-8 byte-order mark.
std::string_view google_drop_bom(std::string_view text);

}  // namespace vellumar::school
