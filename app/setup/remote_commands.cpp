// The remote modules' tokens and the law key in the credential vault, and connecting a remote
// module to the agents.
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/registry/catalogue.h"
#include "core/registry/connect.h"
#include "core/workspace/config_target.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/vault.h"

namespace vellumar::app {
namespace {

constexpr std::string_view kLawKey = "law-oc";

std::string token_key(std::string_view id) { return fmt::format("remote/{}", id); }

Result<const registry::ModuleSpec*> remote_module(std::string_view id) {
  const auto* module = registry::module_by_id(id);
  if (!module || !module->remote_url || module->remote_url->empty()) return fail("모르는 원격 도구");
  return module;
}

std::optional<std::string_view> outcome_text(registry::ModuleOutcome::Kind kind) {
  using K = registry::ModuleOutcome::Kind;
  switch (kind) {
    case K::wrote: return "적음";
    case K::migrated: return "평문 토큰을 보관소로 옮기고 중계로 바꿈";
    case K::same: return "이미 같음";
    case K::kept_others: return "같은 이름이 있어 그대로 둠";
    case K::no_app: return std::nullopt;
    case K::missing_runtime: return "실행기가 없습니다(설치 먼저)";
    case K::need_token: return "토큰을 먼저 넣어 주세요";
  }
  return std::nullopt;
}

Result<Json> remote_list(const Json&, CommandContext&) {
  Json rows = Json::array();
  for (const auto& module : registry::module_specs()) {
    if (!module.remote_url || module.remote_url->empty()) continue;
    rows.push_back(remote_row_json(module, workspace::vault_has(token_key(module.id))));
  }
  return rows;
}

Result<Json> remote_set_token(const Json& args, CommandContext&) {
  auto id = TRY(arg_text(args, "remote_set_token", "id"));
  auto token = TRY(arg_text(args, "remote_set_token", "token"));
  const auto* module = TRY(remote_module(id));
  const std::string clean = std::string(workspace::trim_unicode(token));
  if (clean.empty()) {
    TRY(workspace::vault_delete(token_key(module->id)));
    return Json(nullptr);
  }
  for (unsigned char c : clean) {
    if (c < 33 || c > 126) return fail("토큰에는 영문·숫자·기호만 들어갑니다(띄어쓰기·한글 없이)");
  }
  TRY(workspace::vault_set(token_key(module->id), clean));
  return Json(nullptr);
}

Result<Json> remote_connect(const Json& args, CommandContext&) {
  auto id = TRY(arg_text(args, "remote_connect", "id"));
  const auto* module = TRY(remote_module(id));
  auto dirs = TRY(require_user_dirs());
  Json lines = Json::array();
  for (auto target : workspace::kConfigTargets) {
    auto outcome = TRY(registry::connect_module(*module, target, dirs, {}));
    if (auto text = outcome_text(outcome.kind))
      lines.push_back(fmt::format("{} · {}", workspace::target_label(target), *text));
  }
  return lines;
}

Result<Json> law_key_status(const Json&, CommandContext&) {
  return Json(workspace::vault_has(std::string(kLawKey)));
}

Result<Json> law_key_set(const Json& args, CommandContext&) {
  auto value = TRY(arg_text(args, "law_key_set", "value"));
  const std::string clean = std::string(workspace::trim_unicode(value));
  if (clean.empty()) TRY(workspace::vault_delete(std::string(kLawKey)));
  else TRY(workspace::vault_set(std::string(kLawKey), clean));
  return Json(nullptr);
}

}  // namespace

void add_remote_commands(CommandTable& table) {
  table.push_back({"remote_list", CommandMode::Task, remote_list});
  table.push_back({"remote_set_token", CommandMode::Task, remote_set_token});
  table.push_back({"remote_connect", CommandMode::Task, remote_connect});
  table.push_back({"law_key_status", CommandMode::Task, law_key_status});
  table.push_back({"law_key_set", CommandMode::Task, law_key_set});
}

}  // namespace vellumar::app
