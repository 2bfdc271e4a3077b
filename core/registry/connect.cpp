#include "core/registry/connect.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/registry/launch.h"
#include "core/registry/own_entries.h"
#include "core/registry/probe.h"
#include "core/registry/target_file.h"
#include "core/registry/write_config.h"
#include "core/workspace/ascii_text.h"
#include "core/workspace/vault.h"

namespace vellumar::registry {
namespace fs = std::filesystem;
using workspace::Version;

namespace {

bool exists_at(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

std::string command_of(const Json& entry) { return entry["command"].get<std::string>(); }

ConnectOutcome wrote(std::string decision, PutResult written) {
  return {ConnectOutcome::Kind::wrote, std::move(decision), std::move(written), {}};
}

}  // namespace

void law_key_import(std::span<const McpEntry> entries) {
  if (workspace::vault_has("law-oc")) return;
  for (const McpEntry& e : entries) {
    if (!e.raw().is_object()) continue;
    auto env = e.raw().find("env");
    if (env == e.raw().end() || !env->is_object()) continue;
    for (const char* key : {"VELLUMAR_LAW_OC", "QUILLFORGE_LAW_OC"}) {
      auto v = env->find(key);
      if (v == env->end() || !v->is_string()) continue;
      std::string_view text = workspace::trim_ascii(v->get_ref<const std::string&>());
      if (text.empty()) continue;
      // A failed store leaves the key where it was; the connection itself goes on.
      (void)workspace::vault_set("law-oc", std::string(text));
      return;
    }
  }
}

namespace {

// The law keys the entries carry that the vault now keeps, as the file writes them.
std::vector<std::string> vaulted_law_keys(std::span<const McpEntry> entries) {
  std::vector<std::string> out;
  const std::optional<std::string> kept = workspace::vault_get("law-oc");
  if (!kept) return out;
  for (const McpEntry& e : entries) {
    auto env = e.raw().find("env");
    if (env == e.raw().end() || !env->is_object()) continue;
    for (const char* key : {"VELLUMAR_LAW_OC", "QUILLFORGE_LAW_OC"}) {
      auto v = env->find(key);
      if (v == env->end() || !v->is_string()) continue;
      const std::string& raw = v->get_ref<const std::string&>();
      if (workspace::trim_ascii(raw) == *kept) out.push_back(raw);
    }
  }
  return out;
}

// A secret the write has just taken out of the file into the vault goes from the program's
// backups of it too.
void scrub_moved(const PutResult& written, std::span<const std::string> secrets) {
  if (!written.changed) return;
  for (const std::string& secret : secrets) (void)scrub_secret_from_backups(written.path, secret);
}

}  // namespace

Result<ConnectOutcome> connect_tool(const ToolSpec& tool, workspace::ConfigTarget target,
                                    const workspace::KnownDirs& dirs, const EntryProbe& probe) {
  using Kind = ConnectOutcome::Kind;
  if (!workspace::agent_present(target, dirs)) return ConnectOutcome{Kind::no_app};
  if (!tool_entry_exists(tool, dirs.local)) return ConnectOutcome{Kind::not_installed};
  const Json wanted = tool_server_entry(tool, dirs.local);
  const fs::path command = command_of(wanted);
  if (!exists_at(command)) return ConnectOutcome{Kind::missing_runtime, {}, {}, command};

  KeptRead kept;  // the write below starts from this reading
  TargetFile file = read_target(target, dirs, &kept);
  if (file.error) return fail(*file.error);
  const std::string name = tool_entry_name(tool, target);
  std::vector<std::string> moved;
  if (tool.id == "law") {
    law_key_import(file.entries);
    moved = vaulted_law_keys(file.entries);
  }

  auto put = [&]() -> Result<PutResult> {
    auto r = put_entries(target, dirs, name, wanted, &kept);
    if (!r) return fail(registry_error_text(r.error()));
    scrub_moved(*r, moved);
    return *r;
  };

  const McpEntry* existing = entry_by_name(file.entries, name);
  if (!existing) return wrote("연결됨", TRY(put()));
  // A row says it wrote only when the file changed: an entry the teacher switched off keeps
  // its switch, so rewriting it may leave every byte as it was.
  const auto settled = [&](ConnectOutcome outcome) {
    if (!outcome.written || outcome.written->changed) return outcome;
    if (existing->disabled)
      return ConnectOutcome{Kind::kept, "꺼 둔 연결이라 그대로 둠(AI 가 띄우지 않음 — 켜려면 그 연결을 켜세요)"};
    return ConnectOutcome{Kind::same};
  };
  if (entry_same(*existing, wanted, workspace::target_flavour(target)))
    return ConnectOutcome{Kind::same};
  if (entry_launches_tool(tool, *existing, dirs.local))
    return settled(ConnectOutcome{Kind::refreshed, {}, TRY(put()), {}});

  const Version ours = tool_installed_version(tool, dirs.local).value_or(Version{0, 0, 0});
  std::optional<Version> theirs = entry_program_version(*existing);
  if (!theirs) theirs = probe ? probe(*existing) : probe_server(*existing);
  if (!theirs) return settled(wrote("다시 연결됨(버전을 몰랐음)", TRY(put())));
  if (*theirs < ours)
    return settled(wrote(fmt::format("업데이트됨(옛 버전 {})", version_text(*theirs)), TRY(put())));
  if (*theirs == ours)
    return settled(wrote("VELLUMAR 로 합침(같은 판, 다른 자리를 가리키던 것)", TRY(put())));
  return ConnectOutcome{Kind::kept, fmt::format("더 높은 버전 {} 있음(그대로 둠)", version_text(*theirs))};
}

Result<ModuleOutcome> connect_module(const ModuleSpec& module, workspace::ConfigTarget target,
                                     const workspace::KnownDirs& dirs,
                                     std::span<const fs::path> folders) {
  using Kind = ModuleOutcome::Kind;
  if (!workspace::agent_present(target, dirs)) return ModuleOutcome{Kind::no_app};
  const Json wanted = TRY(module_server_entry(module, dirs.local, folders));
  const fs::path command = command_of(wanted);
  if (!exists_at(command)) return ModuleOutcome{Kind::missing_runtime, {}, command};
  if (!module.remote_url) {
    const fs::path script = wanted["args"][0].get<std::string>();
    if (!exists_at(script)) return ModuleOutcome{Kind::missing_runtime, {}, script};
  }

  KeptRead kept;
  TargetFile file = read_target(target, dirs, &kept);
  if (file.error) return fail(*file.error);
  const std::string name(module.name);
  const std::string token_key = fmt::format("remote/{}", module.id);

  auto put = [&]() -> Result<PutResult> {
    auto r = put_entries(target, dirs, name, wanted, &kept);
    if (!r) return fail(registry_error_text(r.error()));
    return *r;
  };

  if (const McpEntry* existing = entry_by_name(file.entries, name)) {
    if (entry_same(*existing, wanted, workspace::target_flavour(target)))
      return ModuleOutcome{Kind::same};
    if (!module.remote_url) return ModuleOutcome{Kind::kept_others};
    std::optional<std::string> token = remote_entry_parts(*existing, module.remote_url);
    if (!token) return ModuleOutcome{Kind::kept_others};
    if (!workspace::vault_has(token_key)) TRY(workspace::vault_set(token_key, *token));
    PutResult written = TRY(put());
    if (workspace::vault_get(token_key) == *token) scrub_moved(written, std::span(&*token, 1));
    return ModuleOutcome{Kind::migrated, std::move(written), {}};
  }
  if (module.remote_url && !workspace::vault_has(token_key)) return ModuleOutcome{Kind::need_token};
  return ModuleOutcome{Kind::wrote, TRY(put()), {}};
}

}  // namespace vellumar::registry
