#pragma once
// The models the teacher can choose for one agent, the automatic choice first.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace/agent_programs.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::chat {

struct ModelRow {
  std::string id;  // sent back as the model; "auto" for the automatic choice
  std::string label;
  bool available = true;
  std::string note;  // why it cannot be used; empty otherwise
  bool operator==(const ModelRow&) const = default;
};

// The plan word of Claude Code's "auth status" answer: "api" for a console or third-party
// sign-in, else the subscription type in lower case; none when it cannot be read.
std::optional<std::string> claude_plan_word(std::string_view auth_status_output);

// Never fails: what cannot be read leaves the automatic row alone or its default words.
// `time_limit` bounds each program run (Claude Code's sign-in status).
std::vector<ModelRow> list_agent_models(const workspace::KnownDirs& dirs,
                                        const workspace::AgentProgram& program,
                                        std::chrono::milliseconds time_limit = std::chrono::seconds(30));

// The rows as a pretty JSON array of {id, label, available, note}.
std::string model_rows_json(const std::vector<ModelRow>& rows);

}  // namespace vellumar::chat
