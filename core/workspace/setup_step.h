#pragma once
// One row of a progress report or result list (set-up, removal, quick start, Google steps).
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace vellumar::workspace {

// Status words: "ok" done, "fail" failed (text holds the message), "skip" not needed or not
// chosen, "kept" left as it was, "wait" the teacher still has to act.
struct SetupStep {
  std::string stage;
  std::string what;
  std::string status;
  std::string text;

  bool operator==(const SetupStep&) const = default;
};

SetupStep step_row(std::string_view stage, std::string_view what, std::string_view status,
                   std::string_view text);
SetupStep step_row_owned(std::string_view stage, std::string_view what, std::string_view status,
                         std::string text);

// The JSON object of a row: "stage", "what", "status", "text", in this order, all strings.
void to_json(nlohmann::ordered_json& j, const SetupStep& step);

}  // namespace vellumar::workspace
