#include "cli/user_dirs.h"

namespace vellumar::cli {

Result<workspace::KnownDirs> resolve_user_dirs(const CliArgs& args) {
  if (args.profile) return workspace::known_dirs_under(*args.profile);
  auto dirs = workspace::known_dirs();
  if (!dirs) return fail(workspace::no_user_dirs_message());
  return *dirs;
}

Result<workspace::KnownDirs> require_target(const CliArgs& args) {
  if (!args.profile && !args.real)
    return fail("어디에 할지 적어야 합니다: --profile <폴더>(임시 프로필) 또는 --real(이 PC).");
  if (args.profile && args.real) return fail("--profile 과 --real 은 같이 쓸 수 없습니다.");
  return resolve_user_dirs(args);
}

}  // namespace vellumar::cli
