#pragma once
// The education offices' web addresses, built into the program and keyed by the NEIS
// education-office code. The kit uses them as placeholder values ("{나이스 주소}" and so on).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::workspace {

// (placeholder, address) pairs, where the placeholder is the site label in braces, in the
// table's order; an office that is unknown or has no confirmed addresses gives none.
std::vector<std::pair<std::string, std::string>> office_sites(std::string_view office_code);

// One pair from a label and its value; a value that is not a string gives none.
std::optional<std::pair<std::string, std::string>> office_site_entry(std::string_view label,
                                                                     const nlohmann::json& value);

// The built-in table as JSON text ("_" a note for maintainers, "offices" by code).
std::string_view office_table_json();

}  // namespace vellumar::workspace
