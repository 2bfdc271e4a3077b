#pragma once
// Reading small JSON files that other programs (or older copies of this one) wrote, where a
// missing or odd file is simply "nothing known".
#include <filesystem>
#include <optional>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::registry {

// The file's JSON object, read as UTF-8 with a leading byte-order mark dropped; none when the
// file cannot be read, is not UTF-8 or does not hold one JSON object.
std::optional<nlohmann::json> read_json_object_file(const std::filesystem::path& file);

}  // namespace vellumar::registry
