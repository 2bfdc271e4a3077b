#pragma once
// Reading the school side's own JSON files strictly: a file must be exactly one JSON value with
// nothing but white space after it, no leading byte-order mark (the JSON reader would skip one
// silently) and no key given twice in an object.
#include <optional>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::school {

// None when the text breaks any of the rules above or is not JSON.
std::optional<nlohmann::ordered_json> json_parse_strict(std::string_view text);

}  // namespace vellumar::school
