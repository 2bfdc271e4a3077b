#include "core/workspace/setup_step.h"

#include <nlohmann/json.hpp>

namespace vellumar::workspace {

SetupStep step_row(std::string_view stage, std::string_view what, std::string_view status,
                   std::string_view text) {
  return step_row_owned(stage, what, status, std::string(text));
}

SetupStep step_row_owned(std::string_view stage, std::string_view what, std::string_view status,
                         std::string text) {
  return SetupStep{std::string(stage), std::string(what), std::string(status), std::move(text)};
}

void to_json(nlohmann::ordered_json& j, const SetupStep& step) {
  j = nlohmann::ordered_json::object();
  j["stage"] = step.stage;
  j["what"] = step.what;
  j["status"] = step.status;
  j["text"] = step.text;
}

}  // namespace vellumar::workspace
