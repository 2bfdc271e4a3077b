#include "core/registry/privacy_plan.h"

#include <nlohmann/json.hpp>

#include "core/registry/kit_files.h"
#include "core/registry/privacy_edit.h"
#include "core/workspace/config_target.h"

namespace vellumar::registry {
namespace fs = std::filesystem;
using workspace::ConfigTarget;

fs::path claude_settings_path(const fs::path& home) { return home / ".claude" / "settings.json"; }

PrivacyPlan privacy_plan(const workspace::KnownDirs& dirs) {
  PrivacyPlan plan;
  PrivacyFileRow claude{"Claude Code", claude_settings_path(dirs.home), {},
                        workspace::agent_present(ConfigTarget::ClaudeCode, dirs), false};
  for (auto name : kClaudePrivacyEnv) claude.what.push_back("env." + std::string(name) + " = \"1\"");
  if (auto text = read_bytes(claude.file)) claude.done = claude_privacy_done(*text);

  PrivacyFileRow codex{"Codex", workspace::agent_config_path(ConfigTarget::Codex, dirs), {},
                       workspace::agent_present(ConfigTarget::Codex, dirs), false};
  for (auto table : kCodexPrivacyTables) codex.what.push_back("[" + std::string(table) + "] enabled = false");
  if (auto text = read_bytes(codex.file)) codex.done = codex_privacy_done(*text);

  plan.files = {std::move(claude), std::move(codex)};
  plan.accounts = {
      {"Claude",
       "claude.ai → 설정 → 개인정보 보호에서 모델 개선(Help improve Claude)을 끕니다. API 키로 쓰면 "
       "처음부터 학습에 쓰지 않습니다.",
       "https://claude.ai/settings/data-privacy-controls"},
      {"ChatGPT(Codex)", "chatgpt.com → 설정 → 데이터 제어에서 「모두를 위한 모델 개선」을 끕니다.",
       "https://chatgpt.com/#settings/DataControls"},
      {"Antigravity",
       "Antigravity 설정의 계정(Account)에서 「Enable Telemetry」를 끕니다. 끌 수 있는 설정 파일 키가 "
       "공개돼 있지 않아 VELLUMAR 가 대신 적지 않습니다.",
       "https://antigravity.google/docs/settings"},
  };
  return plan;
}

std::string privacy_plan_json(const PrivacyPlan& plan) {
  using nlohmann::ordered_json;
  ordered_json files = ordered_json::array();
  for (const auto& f : plan.files) {
    ordered_json o;
    o["ai"] = f.ai;
    o["file"] = f.file.string();
    o["what"] = f.what;
    o["present"] = f.present;
    o["done"] = f.done;
    files.push_back(std::move(o));
  }
  ordered_json accounts = ordered_json::array();
  for (const auto& a : plan.accounts) accounts.push_back({{"ai", a.ai}, {"how", a.how}, {"url", a.url}});
  ordered_json out;
  out["files"] = std::move(files);
  out["accounts"] = std::move(accounts);
  return out.dump(2, ' ', false, ordered_json::error_handler_t::replace);
}

}  // namespace vellumar::registry
