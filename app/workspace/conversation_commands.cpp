#include "app/workspace/conversation_commands.h"

#include <algorithm>
#include <filesystem>

#include "app/shell/body_helpers.h"
#include "app/shell/records_json.h"
#include "app/workspace/chat_commands.h"
#include "app/workspace/workspace_daily.h"
#include "core/chat/chat_args.h"
#include "core/install/login_status.h"
#include "core/registry/launch.h"
#include "core/workspace/agent_from_name.h"
#include "core/workspace/system_error_text.h"
#include "core/workspace/work_folders.h"
#include "core/workspace/json_bounds.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace vellumar::app {
namespace ws = workspace;
namespace fs = std::filesystem;

namespace {

// Starts the application detached in the work folder; it belongs to the teacher from now on.
Result<void> start_detached(platform::ProcessSpec spec, const fs::path& cwd) {
  spec.cwd = cwd;
  spec.stdin_mode = platform::Stdio::Null;
  spec.stdout_mode = platform::Stdio::Null;
  spec.stderr_mode = platform::Stdio::Null;
  ws::strip_claude_env(spec);
  platform::Child child = TRY(platform::Child::spawn(std::move(spec)));
  child.detach();
  return {};
}

}  // namespace

std::vector<std::string> resume_args(const ws::AgentProgram& program,
                                     const std::optional<std::string>& session) {
  if (!session || !chat::is_safe_session_id(*session)) return {};
  switch (program.kind) {
    case ws::AgentKind::Claude: return {"--resume", *session};
    case ws::AgentKind::Codex: return {"resume", *session};
    case ws::AgentKind::Antigravity: return {"--conversation", *session};
  }
  return {};
}

Result<Json> chat_find(const Json&, CommandContext&) {
  ws::KnownDirs dirs = TRY(require_user_dirs());
  Json ais = Json::array();
  for (const ws::AgentProgram& p : ws::find_agents(ws::agent_search_dirs(dirs))) {
    Json row = Json::object();
    row["ai"] = std::string(ws::agent_word(p.kind));
    row["label"] = p.label;
    row["path"] = TRY(path_json(p.path));
    row["answers"] = p.kind != ws::AgentKind::Antigravity || ws::is_agy_cli(p);
    ais.push_back(std::move(row));
  }
  Json out = Json::object();
  out["ais"] = std::move(ais);
  auto cwd = ws::session_dir(dirs.roaming);
  out["cwd"] = cwd ? TRY(path_json(*cwd)) : Json(nullptr);
  // What the page's requests to the agent name: this PC's downloads folder and console program.
  out["downloads"] = TRY(path_json(platform::user_folder(platform::UserFolder::downloads, dirs.home)));
  out["cli"] = TRY(path_json(registry::relay_program(dirs.local)));
  return out;
}

Result<Json> chat_list(const Json&, CommandContext&) {
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto items = chat::list_conversations(dirs);
  std::stable_sort(items.begin(), items.end(),
                   [](const auto& a, const auto& b) { return a.updated > b.updated; });
  Json out = Json::array();
  for (const auto& c : items) {
    Json row = Json::object();
    row["id"] = c.id;
    row["ai"] = std::string(ws::agent_word(c.ai));
    row["title"] = c.title;
    row["updated"] = c.updated;
    out.push_back(std::move(row));
  }
  return out;
}

Result<Json> chat_load(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"id", ArgType::Text}};
  TRY(check_args("chat_load", keys, args));
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto conv = chat::load_conversation(dirs, args["id"].get<std::string>());
  if (!conv) return Json(nullptr);
  Json out = workspace::parse_ordered_json_bounded(chat::conversation_json(*conv));
  if (out.is_discarded()) return Json(nullptr);
  return out;
}

Result<Json> chat_remove(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"id", ArgType::Text}};
  TRY(check_args("chat_remove", keys, args));
  const std::string id = args["id"].get<std::string>();
  if (running_turns::pid_of(id)) return fail("답을 받는 중에는 지울 수 없습니다");
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto path = chat::conversation_path(dirs, id);
  if (!path) return fail("대화 번호가 이상합니다");
  std::error_code ec;
  fs::remove(*path, ec);
  if (ec) return fail(workspace::system_error_text(ec));
  return Json(nullptr);
}

Result<Json> chat_open_app(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"conv", ArgType::Text}, {"ai", ArgType::Text}};
  TRY(check_args("chat_open_app", keys, args));
  ws::KnownDirs dirs = TRY(require_user_dirs());
  auto conv = chat::load_conversation(dirs, args["conv"].get<std::string>());
  std::optional<ws::AgentKind> kind =
      conv ? std::optional(conv->ai) : ws::agent_from_name(args["ai"].get<std::string>());
  if (!kind) return fail("모르는 AI");
  auto cwd = ws::session_dir(dirs.roaming);
  if (!cwd) return fail("업무 폴더를 먼저 정해 주세요(설정 → 업무 폴더)");
  ws::AgentProgram program = TRY(find_agent_cli(dirs, *kind));
  if (program.kind != ws::AgentKind::Antigravity || ws::is_agy_cli(program)) {
    auto status = install::agent_login_status(program);
    if (status.signed_in == false)
      return fail(program.label + " 로그인이 안 돼 있습니다. 아래 [다시 로그인] 을 눌러 주세요.");
    // The agent's own program is interactive: it gets a terminal window of its own.
    platform::ProcessSpec spec;
    spec.program = program.path;
    spec.args = resume_args(program, conv ? conv->session : std::nullopt);
    spec.cwd = *cwd;
    ws::strip_claude_env(spec);
    auto started = platform::start_in_terminal(std::move(spec));
    if (!started) return fail(program.label + " 를 열지 못했습니다: " + started.error());
    return Json(nullptr);
  }
  platform::ProcessSpec spec = chat::antigravity_node_command(program.path);
  spec.args.push_back(".");
  auto started = start_detached(std::move(spec), *cwd);
  if (!started) return fail("Antigravity 를 열지 못했습니다: " + started.error());
  return Json(nullptr);
}

CommandTable conversation_commands() {
  return {{"chat_find", CommandMode::Blocking, chat_find},
          {"chat_list", CommandMode::Task, chat_list},
          {"chat_load", CommandMode::Task, chat_load},
          {"chat_remove", CommandMode::Task, chat_remove},
          {"chat_open_app", CommandMode::Blocking, chat_open_app}};
}

}  // namespace vellumar::app
