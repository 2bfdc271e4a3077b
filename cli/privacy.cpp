/*
 * Lists the settings files that opt the user's material out of AI training, or writes them when
 * the second word is "apply". Listing turns a plan into text or JSON; applying needs a target from
 * require_target first, then reports one line per file and exits 1 if a file failed.
 */
#include "cli/commands.h"
#include "cli/user_dirs.h"
#include "core/registry/privacy_apply.h"
#include "core/registry/privacy_plan.h"

namespace vellumar::cli {

static CommandReply privacy_apply_reply(const CliArgs& args) {
  auto dirs = require_target(args);
  if (!dirs) return reply_fail(dirs.error());
  const auto rows = registry::apply_privacy(*dirs);
  std::string text;
  bool failed = false;
  for (const auto& row : rows) {
    if (!text.empty()) text += '\n';
    text += row.file.string() + " ";
    if (row.error) {
      failed = true;
      text += "못 적음 — " + *row.error;
    } else {
      text += row.written ? "적음(백업 남김)" : "이미 적혀 있음";
    }
  }
  // What was written stays written: the reply names each file, and a file left out fails it.
  return failed ? CommandReply{1, text} : reply_ok(text);
}

CommandReply cmd_privacy(const CliArgs& args) {
  if (args.words.size() > 1 && args.words[1] == "apply") return privacy_apply_reply(args);
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return reply_fail(dirs.error());
  registry::PrivacyPlan plan = registry::privacy_plan(*dirs);
  if (args.json) return reply_ok(registry::privacy_plan_json(plan));
  std::string text = "AI 학습에 내 자료 쓰지 않기 — 적을 곳(privacy apply 로 적음)\n";
  for (const auto& f : plan.files) {
    // Absence is tested before done, so a file that does not exist is shown as missing whatever
    // its done flag says; a present file still to be written gets no mark.
    const char* mark = !f.present ? "(이 PC 에 없음)" : f.done ? "(이미 적힘)" : "";
    text += "  " + f.ai + " " + mark + " — " + f.file.string() + "\n    ";
    for (size_t i = 0; i < f.what.size(); ++i) text += (i ? " · " : "") + f.what[i];
    text += "\n";
  }
  text += "계정 설정에서 끌 것(VELLUMAR 가 바꾸지 않음)\n";
  for (const auto& a : plan.accounts) text += "  " + a.ai + ": " + a.how + " " + a.url + "\n";
  return reply_ok(text);
}

}  // namespace vellumar::cli
