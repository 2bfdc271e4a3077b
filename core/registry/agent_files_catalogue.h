#pragma once
// The six sub-agents that the coordinator of a work session hands tasks to.
#include <array>
#include <string_view>

namespace vellumar::registry {

struct SubAgent {
  std::string_view id;
  std::string_view label;
  std::string_view subfolder;  // the guide folder in the work folder; empty for the last
  std::string_view description;
  std::string_view prompt;
  int tier;  // 0 large model, 1 middle, 2 fast
};

// The mark by which a later run knows a placed file as the program's own.
inline constexpr std::string_view kAgentFileMark = "VELLUMAR 가 깐 파일";

const std::array<SubAgent, 6>& sub_agents();

// Appended to every sub-agent's prompt: five lines, each beginning "- ".
std::string_view sub_agent_rules();

}  // namespace vellumar::registry
