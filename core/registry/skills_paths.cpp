#include "core/registry/skills_paths.h"

#include "core/registry/skills_prefs.h"
#include "core/registry/skills_status.h"

namespace vellumar::registry {
namespace fs = std::filesystem;

Result<SkillPaths> skill_paths(const fs::path& bundle, const fs::path& home,
                               const std::optional<fs::path>& session, const std::string& ai,
                               const std::string& name) {
  if (!skill_name_ok(name)) return fail("스킬 이름이 올바르지 않습니다");
  if (ai == "claude-code")
    return SkillPaths{home / ".claude" / "skills" / name / "SKILL.md",
                      bundle / "kit" / "skills" / name / "SKILL.md"};
  if (ai == "codex" || ai == "antigravity") {
    if (!session) return fail("업무 폴더가 없습니다");
    int variant = ai == "codex" ? 2 : 1;
    return SkillPaths{*session / ".agents" / "skills" / name / "SKILL.md",
                      kit_skills_dir(bundle, variant) / name / "SKILL.md"};
  }
  return fail("고칠 수 없는 AI 입니다");
}

}  // namespace vellumar::registry
