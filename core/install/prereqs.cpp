#include "core/install/prereqs.h"

#include <array>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/install/claude_package.h"
#include "core/workspace/config_target.h"
#include "platform/env.h"

namespace vellumar::install {
namespace fs = std::filesystem;
using workspace::AgentKind;

namespace {

constexpr std::array<std::string_view, 2> kExtensionIds = {"fkgmbhadpcnlejiophagkbdmcnlfepia",
                                                           "nbhepfokacmdgiljapmefhdnkoblgice"};

constexpr ProgramEntry kCatalogue[] = {
    {"claude-code", "Claude Code (명령어판)", "VELLUMAR AI 관제가 일을 시키는 Claude 입니다",
     "Anthropic.ClaudeCode", "https://docs.anthropic.com/claude-code", ""},
    {"codex", "Codex (GPT 명령어판)", "VELLUMAR AI 관제가 일을 시키는 ChatGPT 입니다", "OpenAI.Codex",
     "https://github.com/openai/codex", ""},
    {"agy", "Antigravity (제미나이 명령어판)", "VELLUMAR AI 관제가 일을 시키는 Gemini 입니다",
     "Google.AntigravityCLI", "https://antigravity.google/", ""},
    {"claude", "Claude 데스크톱", "창으로 쓰는 Claude 앱입니다(명령어판 AI 가 있으면 없어도 됩니다)",
     "Anthropic.Claude", "https://claude.ai/download", "Claude 를 켜고 로그인하세요"},
    {"gdrive", "구글 드라이브 데스크톱", "업무 폴더를 학교·집 PC 에서 같이 씁니다", "Google.GoogleDrive",
     "https://www.google.com/drive/download/", "학교 업무 구글 계정으로 로그인하세요"},
    {"chrome", "크롬", "AI 가 나이스·K-에듀파인을 다룰 때 씁니다", "Google.Chrome",
     "https://www.google.com/chrome/", ""},
    {"chrome-ext", "VELLUMAR 업무 크롬 확장",
     "고르는 것입니다. 없으면 AI 가 K-에듀파인(기안기 열기 포함)·나이스·업무포털 화면을 다룰 수 없습니다", "",
     "https://chromewebstore.google.com/detail/fkgmbhadpcnlejiophagkbdmcnlfepia",
     "열린 웹 스토어에서 [Chrome에 추가] 를 누르세요"},
    {"kakao", "카카오톡 PC", "카카오톡 도구를 쓸 때만", "Kakao.KakaoTalk",
     "https://www.kakaocorp.com/page/service/service/KakaoTalk", "카카오톡에 로그인하세요"},
};

fs::path program_files() {
  return fs::path(platform::get_env("ProgramFiles").value_or("C:\\Program Files"));
}
fs::path program_files_x86() {
  return fs::path(platform::get_env("ProgramFiles(x86)").value_or("C:\\Program Files (x86)"));
}

bool path_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

bool any_exists(const std::vector<fs::path>& paths) {
  for (const auto& p : paths)
    if (path_exists(p)) return true;
  return false;
}

bool chrome_extension_installed(const fs::path& local) {
  std::error_code ec;
  fs::directory_iterator it(local / "Google" / "Chrome" / "User Data", ec);
  if (ec) return false;
  for (const auto& profile : it) {
    for (std::string_view id : kExtensionIds)
      if (path_exists(profile.path() / "Extensions" / std::string(id))) return true;
  }
  return false;
}

}  // namespace

std::span<const ProgramEntry> program_catalogue() { return kCatalogue; }

const ProgramEntry* find_program(std::string_view id) {
  for (const auto& entry : kCatalogue)
    if (entry.id == id) return &entry;
  return nullptr;
}

nlohmann::ordered_json prereq_row_json(const PrereqRow& row) {
  return {{"id", row.id},         {"label", row.label},   {"why", row.why},
          {"need", row.need},     {"installed", row.installed}, {"winget", row.winget},
          {"page", row.page},     {"after", row.after}};
}

std::vector<fs::path> program_paths(std::string_view id, const workspace::KnownDirs& dirs) {
  const fs::path& L = dirs.local;
  const fs::path& H = dirs.home;
  const fs::path& R = dirs.roaming;
  if (id == "claude-code") return {H / ".local" / "bin" / "claude.exe"};
  if (id == "codex") return {L / "Microsoft" / "WinGet" / "Links" / "codex.exe"};
  if (id == "agy") return {L / "Microsoft" / "WinGet" / "Links" / "agy.exe"};
  if (id == "claude")
    return {L / "AnthropicClaude" / "claude.exe", R / "Claude" / "claude_desktop_config.json"};
  if (id == "gdrive") return {program_files() / "Google" / "Drive File Stream"};
  const fs::path chrome = fs::path("Google") / "Chrome" / "Application" / "chrome.exe";
  if (id == "chrome") return {program_files() / chrome, program_files_x86() / chrome, L / chrome};
  const fs::path kakao = fs::path("Kakao") / "KakaoTalk" / "KakaoTalk.exe";
  if (id == "kakao") return {program_files_x86() / kakao, program_files() / kakao};
  return {};
}

bool agent_cli_found(std::string_view id, std::span<const workspace::AgentProgram> programs) {
  for (const auto& program : programs) {
    if (id == "codex" && program.kind == AgentKind::Codex) return true;
    if (id == "claude-code" && program.kind == AgentKind::Claude) return true;
    if (id != "codex" && id != "claude-code" && workspace::is_agy_cli(program)) return true;
  }
  return false;
}

std::vector<PrereqRow> prereqs_detect(const workspace::KnownDirs& dirs) {
  const auto programs = workspace::find_agents_for_root(dirs);
  const bool claude_installed =
      claude_package_present(dirs.local) || any_exists(program_paths("claude", dirs));
  bool target_present = false;
  for (auto target : workspace::kConfigTargets)
    target_present = target_present || workspace::agent_present(target, dirs);
  const bool claude_optional = target_present || claude_installed || !programs.empty();
  const bool some_agent = agent_cli_found("claude-code", programs) ||
                          agent_cli_found("codex", programs) || agent_cli_found("agy", programs);

  std::vector<PrereqRow> rows;
  for (const auto& entry : kCatalogue) {
    PrereqRow row{std::string(entry.id),     std::string(entry.label), std::string(entry.why), "",
                  false,                     std::string(entry.winget), std::string(entry.page),
                  std::string(entry.after)};
    const std::string_view id = entry.id;
    if (id == "claude-code" || id == "codex" || id == "agy") row.installed = agent_cli_found(id, programs);
    else if (id == "claude") row.installed = claude_installed;
    else if (id == "chrome-ext") row.installed = chrome_extension_installed(dirs.local);
    else row.installed = any_exists(program_paths(id, dirs));

    if (id == "agy" || id == "codex" || id == "gdrive" || id == "chrome") row.need = "recommended";
    else if (id == "claude-code") row.need = some_agent ? "recommended" : "required";
    else if (id == "claude") row.need = claude_optional ? "optional" : "required";
    else row.need = "optional";
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vellumar::install
