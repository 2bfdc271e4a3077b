/*
 * Resolves the user's folders, an agent's program and the skill folders for command bodies,
 * turning each missing piece into a rejection text. SubModelLines walks its names once and yields
 * only those with a usable model.
 */
#include "app/shell/body_helpers.h"

#include "core/install/manifest.h"
#include "core/workspace/agent_models.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/work_folders.h"

namespace vellumar::app {

Result<workspace::KnownDirs> require_user_dirs() {
  auto dirs = workspace::known_dirs();
  if (!dirs) return fail(workspace::no_user_dirs_message());
  return *dirs;
}

Result<workspace::AgentProgram> find_agent_cli(const workspace::KnownDirs& dirs,
                                               workspace::AgentKind kind) {
  return workspace::find_agent(dirs, kind);
}

Result<SkillsContext> open_skills_context() {
  workspace::KnownDirs dirs = TRY(require_user_dirs());
  auto payload = install::payload_dir();
  if (!payload) return fail("설치본 꾸러미를 찾지 못했습니다");
  auto session = workspace::session_dir(dirs.roaming);
  // The session lookup above needs dirs.roaming, so it must run before dirs is moved from.
  return SkillsContext{std::move(dirs), *payload / "kits", std::move(session)};
}

std::optional<std::string> SubModelLines::next_sub_model_line() {
  while (at_ < names_.size()) {
    // at_ moves on before any check, so a skipped name is never tried again.
    std::string_view name = names_[at_++];
    if (!models_.is_object()) continue;
    auto it = models_.find(std::string(name));
    if (it == models_.end() || !it->is_string()) continue;
    // A view into the string held by models_, copied only when the line is built.
    std::string_view model = workspace::trim_unicode(it->get_ref<const std::string&>());
    if (!workspace::is_valid_model_name(model)) continue;
    return std::string(name) + " \u2192 " + std::string(model);
  }
  return std::nullopt;
}

}  // namespace vellumar::app
