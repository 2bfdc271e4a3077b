// The update table of the program's private tools and the update of one or all of them.
#include <nlohmann/json.hpp>

#include "app/setup/setup_groups.h"
#include "app/setup/setup_support.h"
#include "core/install/manifest.h"
#include "core/install/npm_install.h"
#include "core/install/tools_feed.h"
#include "core/install/update_feed.h"
#include "core/registry/tools.h"

namespace vellumar::app {
namespace {

constexpr std::string_view kUpdatable[] = {"hwpx", "claude-hands", "kakao-pc"};

// An unreadable list counts as no list: the table is still drawn from the feed alone.
std::optional<install::Manifest> payload_list() {
  auto folder = install::payload_dir();
  if (!folder) return std::nullopt;
  auto manifest = install::payload_manifest(*folder);
  if (!manifest) return std::nullopt;
  return std::move(*manifest);
}

Json opt_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

Json status_row_json(const registry::ToolStatusRow& row) {
  Json out;
  out["id"] = row.id;
  out["label"] = row.label;
  out["package"] = opt_text(row.package);
  out["installed"] = opt_text(row.installed);
  out["allowed"] = opt_text(row.allowed);
  out["from"] = opt_text(row.from);
  out["status"] = row.status;
  out["can_update"] = row.can_update;
  return out;
}

Json update_row_json(const install::ToolUpdate& row) {
  Json out;
  out["id"] = row.id;
  out["label"] = row.label;
  out["source"] = row.source;
  out["result"] = install::outcome_word(row.outcome.kind);
  switch (row.outcome.kind) {
    case install::OutcomeKind::placed:
    case install::OutcomeKind::kept: out["decision"] = row.outcome.text; break;
    case install::OutcomeKind::in_use: out["hint"] = row.outcome.text; break;
    case install::OutcomeKind::failed: out["error"] = row.outcome.text; break;
  }
  out["note"] = opt_text(row.note);
  return out;
}

// The feed's pins (none when it fails) merged with the payload list's.
std::vector<registry::PinEntry> merged_pins(const std::optional<install::Manifest>& manifest,
                                            std::optional<std::string>* remote_error) {
  auto feed = install::tools_feed_fetch();
  if (!feed && remote_error) *remote_error = feed.error();
  return install::pins_merge(feed ? std::move(*feed) : std::vector<registry::PinEntry>{},
                             manifest ? install::payload_pins(*manifest)
                                      : std::vector<registry::PinEntry>{});
}

Result<Json> mcp_updates(const Json&, CommandContext&) {
  auto dirs = TRY(require_user_dirs());
  const auto manifest = payload_list();
  std::optional<std::string> remote_error;
  const auto pins = merged_pins(manifest, &remote_error);
  Json rows = Json::array();
  for (const auto& row : registry::tools_status(dirs.local, pins)) rows.push_back(status_row_json(row));
  Json reply;
  reply["rows"] = std::move(rows);
  reply["remote_error"] = opt_text(remote_error);
  return reply;
}

Result<Json> mcp_update(const Json& args, CommandContext&) {
  auto id = TRY(arg_text(args, "mcp_update", "id"));
  auto dirs = TRY(require_user_dirs());
  std::vector<std::string_view> chosen;
  for (auto tool : kUpdatable) {
    if (id == "all" || id == tool) chosen.push_back(tool);
  }
  if (chosen.empty()) return fail("모르는 도구");
  const auto manifest = payload_list();
  const auto pins = merged_pins(manifest, nullptr);
  const std::string registry_address = install::npm_registry_address();
  const bool test_mode = install::update_test_mode();
  Json rows = Json::array();
  for (auto tool : chosen) {
    rows.push_back(update_row_json(install::tool_update(manifest ? &*manifest : nullptr, dirs.local,
                                                        tool, pins, registry_address, test_mode)));
  }
  return rows;
}

}  // namespace

void add_tool_update_commands(CommandTable& table) {
  table.push_back({"mcp_updates", CommandMode::Blocking, mcp_updates});
  table.push_back({"mcp_update", CommandMode::Blocking, mcp_update});
}

}  // namespace vellumar::app
