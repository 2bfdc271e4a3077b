#include "cli/check.h"

#include <fmt/format.h>

#include "cli/columns.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/install/claude_package.h"
#include "core/registry/tools.h"
#include "core/registry/launch.h"

namespace vellumar::cli {
namespace fs = std::filesystem;
using registry::CheckReport;
using registry::CheckRow;
using registry::CheckTarget;

namespace {

// 1234567 -> "1,234,567".
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string joined(const std::vector<std::string>& names) { return fmt::format("{}", fmt::join(names, ", ")); }

std::string row_state_text(const CheckRow& r) {
  switch (r.state) {
    case CheckRow::State::ok: return "됨";
    case CheckRow::State::missing: return r.required ? "없음" : "없음(고르는 도구)";
    case CheckRow::State::elsewhere: return fmt::format("다른 곳을 가리킴({})", r.detail);
    case CheckRow::State::broken_path: return fmt::format("띄울 파일이 없음: {}", r.detail);
    case CheckRow::State::disabled: return "꺼 둠";
  }
  return "";
}

void print_target(const CheckTarget& t, const fs::path& local, bool short_form, std::string& out) {
  const registry::TargetFile& f = t.file;
  out += '\n';
  if (!f.app_present) {
    out += fmt::format("{} — 이 PC 에 없음\n", f.label);
    return;
  }
  if (f.exists)
    out += fmt::format("{} — {} ({} 바이트, {}{})\n", f.label, f.path.string(), grouped(f.bytes),
                       f.crlf ? "CRLF" : "LF", f.bom ? " · BOM" : "");
  else
    out += fmt::format("{} — 설정 파일이 아직 없음 ({})\n", f.label, f.path.string());
  if (f.target == workspace::ConfigTarget::ClaudeDesktop && install::claude_package_present(local))
    out += "  스토어(MSIX)판: 앱이 읽는 이 사본을 봅니다(%APPDATA%\\Claude 쪽 파일은 앱이 읽지 않음)\n";
  if (f.error) {
    out += fmt::format("  읽지 못함: {}\n", *f.error);
    return;
  }
  if (short_form) {
    std::size_t ok = 0;
    for (const CheckRow& r : t.rows) ok += r.state == CheckRow::State::ok;
    out += fmt::format("  우리 도구 {}/{} · 남의 항목 {}\n", ok, t.rows.size(), t.others.size());
  } else {
    for (const CheckRow& r : t.rows) {
      std::string line = fmt::format("  {} {}", pad_columns(r.name, 12), row_state_text(r));
      if (r.version) line += fmt::format(" · {}", *r.version);
      if (!r.duplicates.empty())
        line += fmt::format(" · 같은 도구가 다른 이름으로도 있음: {}", joined(r.duplicates));
      out += line + '\n';
    }
    if (!t.others.empty())
      out += fmt::format("  남의 항목 {}개: {}\n", t.others.size(), joined(t.others));
    for (const registry::ProjectEntry& p : t.projects)
      out += fmt::format("  프로젝트 {} 에서 뜨는 우리 연결: {}\n", p.project, p.entry.name);
  }
  if (!t.quillforge.empty())
    out += fmt::format("  Quillforge 가 넣은 것으로 보임: {}\n", joined(t.quillforge));
}

}  // namespace

int check_exit_code(const std::vector<CheckTarget>& targets) {
  for (const CheckTarget& t : targets)
    if (t.file.error) return 2;
  for (const CheckTarget& t : targets) {
    if (!t.file.app_present) continue;
    for (const CheckRow& r : t.rows)
      if ((r.required && r.state != CheckRow::State::ok) || !r.stale.empty()) return 1;
  }
  return 0;
}

std::string print_check_report(const CheckReport& report, const fs::path& local, bool short_form) {
  std::string out = "VELLUMAR 2.1.5 — AI 연결 설정 점검(읽기만 합니다)\n\n";
  out += fmt::format("깔린 도구 ({})\n", registry::programs_dir(local).string());
  for (const registry::CheckToolRow& t : report.tools) {
    std::string state = !t.installed ? "없음" : t.version ? *t.version : "있음";
    out += fmt::format("  {} {} {}\n", pad_columns(t.tool, 12), pad_columns(t.label, 12), state);
  }
  out += fmt::format("  {} {} {}\n", pad_columns("vellumar-node", 12), pad_columns("담는 node", 12),
                     report.node ? "있음" : "없음");
  for (const CheckTarget& t : report.targets) print_target(t, local, short_form, out);
  static constexpr const char* kVerdict[] = {
      "됨", "일부 — 빠지거나 두 번 든 도구가 있습니다",
      "실패 — 읽지 못한 설정 파일이 있습니다(고치지 않았습니다)"};
  out += fmt::format("\n결과: {}", kVerdict[check_exit_code(report.targets)]);
  return out;
}

namespace {

CommandReply check_command(const CliArgs& args, bool short_form) {
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return {2, dirs.error()};
  CheckReport report = registry::check_report(*dirs);
  const int code = check_exit_code(report.targets);
  if (args.json) return {code, registry::check_report_json(report)};
  return {code, print_check_report(report, dirs->local, short_form)};
}

}  // namespace

CommandReply cmd_check(const CliArgs& args) {
  if (args.words.size() > 1 && args.words[1] == "drive") return check_drive(args);
  return check_command(args, false);
}
CommandReply cmd_status(const CliArgs& args) { return check_command(args, true); }

}  // namespace vellumar::cli
