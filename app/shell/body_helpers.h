#pragma once
// Small steps that many command bodies share. They keep no state: each call works anew.
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/shell/command.h"
#include "core/workspace/agent_programs.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::app {

// The user's folders, resolved on every call; `workspace::no_user_dirs_message` when unknown.
[[nodiscard]] Result<workspace::KnownDirs> require_user_dirs();

// The found program of that agent, or "<label> 를 이 PC 에서 찾지 못했습니다".
[[nodiscard]] Result<workspace::AgentProgram> find_agent_cli(const workspace::KnownDirs& dirs,
                                                             workspace::AgentKind kind);

// The folders of the skill commands.
struct SkillsContext {
  workspace::KnownDirs dirs;
  std::filesystem::path kits;                  // "kits" in the payload folder
  std::optional<std::filesystem::path> session;  // the work-session folder, when it exists
};

[[nodiscard]] Result<SkillsContext> open_skills_context();

// The hint lines "<name> → <model>" for the sub-agents, in the order of `names`: names without
// an entry in `models` (a JSON object of texts), or whose trimmed value is no valid model name,
// give no line.
class SubModelLines {
 public:
  SubModelLines(std::span<const std::string_view> names, const Json& models)
      : names_(names), models_(models) {}
  // The next line, or none when the names have run out.
  std::optional<std::string> next_sub_model_line();

 private:
  std::span<const std::string_view> names_;
  const Json& models_;
  std::size_t at_ = 0;
};

}  // namespace vellumar::app
