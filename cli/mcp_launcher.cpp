#include "cli/mcp_launcher.h"

#include <fmt/format.h>

#include "cli/relay.h"
#include "core/registry/catalogue.h"
#include "core/registry/launch.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/vault.h"
#include "platform/env.h"
#include "platform/interrupt.h"
#include "platform/process.h"
#include "platform/program_file.h"

namespace vellumar::cli {

namespace {

void say(std::string_view text) { fmt::print(stderr, "{}\n", text); }

int run_law(const std::filesystem::path& base, const VaultRead& vault_get) {
  std::filesystem::path node = law_node_program(base);
  std::filesystem::path script = base / "law-mcp" / "law-mcp.mjs";
  platform::ProcessSpec spec;
  spec.program = node;
  spec.args = {script.string()};
  // The law tool talks with the agent directly.
  spec.stdin_mode = spec.stdout_mode = spec.stderr_mode = platform::Stdio::Inherit;
  if (auto oc = vault_get("law-oc")) {
    platform::EnvList env = platform::environment();
    platform::env_set(env, "VELLUMAR_LAW_OC", *oc);
    spec.env = std::move(env);
  }
  // The agent ends the relay by a signal, or kills it outright: the tool and whatever it
  // started end with it, instead of living on unattended, one set per agent session.
  spec.hold_tree = true;
  platform::InterruptEndsTree interrupt;
  std::optional<platform::Child> child;
  {
    platform::InterruptsHeld held;
    auto started = platform::Child::spawn(std::move(spec));
    if (!started) {
      say(fmt::format("법령 도구를 띄우지 못했습니다({}): {}", node.string(), started.error()));
      return 1;
    }
    child.emplace(std::move(*started));
    interrupt.watch(child->pid());
  }
  auto status = child->wait();
  interrupt.watch(0);
  return status ? status->code : 1;
}

int run_remote(const std::vector<std::string>& words, const VaultRead& vault_get) {
  const registry::ModuleSpec* module =
      words.size() >= 2 ? registry::module_by_id(words[1]) : nullptr;
  if (!module || !module->remote_url) {
    say("mcp remote <pixellab>");
    return 2;
  }
  RelayConfig config;
  if (auto token = vault_get("remote/" + std::string(module->id))) {
    config.header.emplace("Authorization",
                          "Bearer " + std::string(workspace::trim_unicode(*token)));
  } else {
    say(fmt::format("{} 토큰이 보관소에 없습니다 — VELLUMAR 도구·설정에서 넣어 주세요",
                    module->label));
  }
  config.url = remote_test_url(module->remote_url).value_or("");
  return relay_run(config);
}

}  // namespace

std::filesystem::path law_node_program(const std::filesystem::path& base) {
  return registry::node_in(base);
}

std::optional<std::string> remote_test_url(std::optional<std::string_view> address) {
  if (platform::get_env("VELLUMAR_TEST_VAULT")) {
    auto url = platform::get_env("VELLUMAR_TEST_REMOTE_URL");
    if (url && workspace::is_valid_utf8(*url)) return url;
  }
  if (!address) return std::nullopt;
  return std::string(*address);
}

int run_mcp(const std::vector<std::string>& words) {
  return run_mcp(words, McpSurroundings{platform::running_program_file(), workspace::vault_get});
}

int run_mcp(const std::vector<std::string>& words, const McpSurroundings& surroundings) {
  if (!surroundings.program) return 2;
  std::filesystem::path folder = surroundings.program->parent_path();
  std::filesystem::path base = folder.parent_path();
  if (folder.empty() || base.empty() || folder == *surroundings.program || base == folder) return 2;
  if (words.empty() || (words[0] != "law" && words[0] != "remote")) {
    say("mcp law | mcp remote <이름>");
    return 2;
  }
  if (words[0] == "law") return run_law(base, surroundings.vault_get);
  return run_remote(words, surroundings.vault_get);
}

}  // namespace vellumar::cli
