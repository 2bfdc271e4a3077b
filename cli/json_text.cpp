#include "cli/json_text.h"

#include <nlohmann/json.hpp>

namespace vellumar::cli {

std::string json_pretty(const nlohmann::ordered_json& value) {
  return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace vellumar::cli
