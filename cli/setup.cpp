#include <fmt/format.h>

#include "cli/commands.h"
#include "cli/setup_options.h"
#include "cli/setup_preview.h"
#include "cli/step_printers.h"
#include "cli/step_tally.h"
#include "cli/user_dirs.h"
#include "core/install/manifest.h"
#include "core/install/setup_run.h"

namespace vellumar::cli {

CommandReply cmd_setup(const CliArgs& args) {
  auto dirs = require_target(args);
  if (!dirs) return reply_fail(dirs.error());
  const auto folder = args.from ? args.from : install::payload_dir();
  if (!folder) return reply_fail("도구 꾸러미를 찾지 못했습니다. --from <꾸러미 폴더> 를 주세요.");
  auto manifest = install::payload_manifest(*folder);
  if (!manifest) return reply_fail(manifest.error());
  const install::Options options = setup_options(args);

  const bool preview = args.has_option("preview") ||
                       (args.words.size() > 1 && args.words[1] == "preview");
  if (preview) return setup_preview_reply(*manifest, *dirs, options, args.json);

  const bool json = args.json;
  const auto rows = install::setup_connect(*manifest, *dirs, options,
                                           [json](const auto& row) { print_setup_step(json, row); });
  const StepTally tally = tally_step_results(rows);
  const int code = tally.failed > 0 ? 1 : 0;
  if (json) return {code, step_list_json(rows)};
  return {code, fmt::format("\n설치 끝: 바꾼 것 {} · 그대로 {} · 못 한 것 {}", tally.changed,
                            tally.unchanged, tally.failed)};
}

}  // namespace vellumar::cli
