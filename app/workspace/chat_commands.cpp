#include "app/workspace/chat_commands.h"

#include <exception>
#include <map>
#include <mutex>
#include <set>

#include "app/shell/body_helpers.h"
#include "app/shell/dispatcher.h"
#include "app/workspace/workspace_daily.h"
#include "core/chat/chat_turn.h"
#include "core/install/manifest.h"
#include "core/registry/agent_files_catalogue.h"
#include "core/registry/skills_scan.h"
#include "core/school/school_db.h"
#include "core/workspace/agent_from_name.h"
#include "core/workspace/agent_models.h"
#include "core/workspace/prompt_field.h"
#include "core/workspace/refs.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/work_folders.h"
#include "platform/process.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::app {
namespace ws = workspace;

namespace {

struct RunningTable {
  std::mutex mu;
  std::map<std::string, std::uint32_t> pids;
};
RunningTable& running() {
  static RunningTable table;
  return table;
}

struct StoppedTable {
  std::mutex mu;
  std::set<std::string> convs;
};
StoppedTable& stopped() {
  static StoppedTable table;
  return table;
}

constexpr std::size_t kMaxMessageChars = 20000;
constexpr std::size_t kMaxRefLines = 40;

constexpr std::string_view kScopePublic =
    "[VELLUMAR 문서 범위 — 공개만] 기존 자료를 읽어 배우거나 바탕으로 쓸 때는 대국민 공개 문서만 쓰세요. "
    "K-에듀파인은 공개 구분이 「공개」 인 문서만 열고, 그 밖에는 학교 홈페이지·학교알리미·정보공개포털처럼 "
    "이미 공개된 자료만 씁니다. 비공개·부분공개 문서, 카카오톡 대화, 학생·교직원 개인정보가 든 파일은 열지 "
    "마세요. 선생님이 이 대화에서 직접 알려 준 파일·양식 목록의 파일은 써도 됩니다.";
constexpr std::string_view kScopePartial =
    "[VELLUMAR 문서 범위 — 부분공개까지] K-에듀파인은 공개 구분이 「공개」·「부분공개」 인 문서만 엽니다. "
    "비공개 문서와 학생·교직원 개인정보가 든 파일은 열지 마세요. 선생님이 이 대화에서 직접 알려 준 파일은 "
    "써도 됩니다.";
constexpr std::string_view kScopePrivate =
    "[VELLUMAR 문서 범위 — 비공개까지] 공개·부분공개·비공개 문서를 모두 읽어도 됩니다. 읽기만 하고, "
    "학생·교직원 개인정보(주민번호·연락처·상담 내용 등)는 어디에도 옮기지 마세요.";

std::string with_detail(std::string_view head, std::string_view detail) {
  std::string line(head);
  if (!detail.empty()) line.append(" · ").append(detail);
  return line;
}

std::string ref_lines(const std::filesystem::path& data) {
  std::string out;
  std::size_t n = 0;
  for (const ws::Ref& r : ws::list_refs(data)) {
    if (n++ == kMaxRefLines) break;
    if (!out.empty()) out += "\n";
    // Agent sessions add entries too (`db add`): each field stays on its line.
    out += "- (" + ws::prompt_field(r.group) + ") " + ws::prompt_field(r.name) + ": " + ws::prompt_field(r.url);
    if (!r.note.empty()) out += " — " + ws::prompt_field(r.note);
  }
  return out;
}

std::string sub_model_hint(const Json& sub_models) {
  static const std::vector<std::string_view> ids = [] {
    std::vector<std::string_view> v;
    for (const auto& a : registry::sub_agents()) v.push_back(a.id);
    return v;
  }();
  SubModelLines lines(ids, sub_models);
  std::string joined;
  while (auto line = lines.next_sub_model_line()) {
    if (!joined.empty()) joined += ", ";
    joined += *line;
  }
  return joined;
}

void prepend(std::string& text, std::string_view block) {
  text = std::string(block) + "\n\n" + text;
}

// Removes the turn's entries from both tables however the turn ends.
struct TurnEntries {
  std::string conv;
  ~TurnEntries() {
    running_turns::remove(conv);
    stopped_turns::remove(conv);
  }
};

}  // namespace

namespace running_turns {
bool try_insert(const std::string& conv) {
  std::lock_guard lock(running().mu);
  return running().pids.emplace(conv, 0).second;
}
void set_pid(const std::string& conv, std::uint32_t pid) {
  std::lock_guard lock(running().mu);
  running().pids[conv] = pid;
}
std::optional<std::uint32_t> pid_of(const std::string& conv) {
  std::lock_guard lock(running().mu);
  auto it = running().pids.find(conv);
  if (it == running().pids.end()) return std::nullopt;
  return it->second;
}
void remove(const std::string& conv) {
  std::lock_guard lock(running().mu);
  running().pids.erase(conv);
}
}  // namespace running_turns

namespace stopped_turns {
void add(const std::string& conv) {
  std::lock_guard lock(stopped().mu);
  stopped().convs.insert(conv);
}
bool contains(const std::string& conv) {
  std::lock_guard lock(stopped().mu);
  return stopped().convs.contains(conv);
}
void remove(const std::string& conv) {
  std::lock_guard lock(stopped().mu);
  stopped().convs.erase(conv);
}
}  // namespace stopped_turns

void forward_chat_event(const std::string& conv, std::optional<std::string>& session,
                        chat::Msg& answer, CommandContext& ctx, chat::ChatEvent event) {
  using namespace chat::ev;
  if (auto* done = std::get_if<Done>(&event); done && !done->ok && stopped_turns::contains(conv))
    event = chat::done_error(std::string(kStopNotice));
  std::visit(
      [&](const auto& e) {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, Session>) session = e.id;
        else if constexpr (std::is_same_v<T, Text>) answer.text += e.d;
        else if constexpr (std::is_same_v<T, Tool>) answer.tools.push_back(with_detail(e.name, e.hint));
        else if constexpr (std::is_same_v<T, Denied>) answer.denied.push_back(with_detail(e.name, e.hint));
        else if constexpr (std::is_same_v<T, Agent>) answer.tools.push_back(with_detail("하위 에이전트 " + e.name, e.task));
        else if constexpr (std::is_same_v<T, Sub>) answer.tools.push_back(with_detail("  └ " + e.name, e.hint));
        else if constexpr (std::is_same_v<T, Done>) answer.error = e.error;
      },
      event);
  Json payload = workspace::parse_ordered_json_bounded(chat::chat_event_payload(conv, event));
  if (!payload.is_discarded()) ctx.emit(kChatEvent, payload);
}

std::optional<std::string> resolve_chat_model(const ws::KnownDirs& dirs,
                                              const ws::AgentProgram& program,
                                              const std::optional<std::string>& model) {
  std::string word(ws::trim_unicode(model.value_or("auto")));
  if (program.kind == ws::AgentKind::Codex && word == "auto")
    return ws::preferred_codex_model(dirs.home);
  if (program.kind == ws::AgentKind::Antigravity && (word.empty() || word == "auto"))
    return ws::default_agy_model(program).main;
  if (word.empty() || word == "default") return std::nullopt;
  if (program.kind == ws::AgentKind::Claude && word == "auto") return "opus";
  if (ws::is_valid_model_name(word)) return word;
  return std::nullopt;
}

std::string compose_chat_text(const ws::KnownDirs& dirs, std::string_view message,
                              const Json& sub_models, const std::optional<std::string>& scope) {
  std::filesystem::path data = ws::data_dir();
  std::string refs = ref_lines(data);
  std::string text(message);
  std::string hint = sub_model_hint(sub_models);
  if (!hint.empty())
    text = "[VELLUMAR 안내] 하위 에이전트를 부를 때는 모델을 이렇게 지정하세요: " + hint +
           ". 여기 없는 담당은 설정 파일에 적힌 모델을 씁니다.\n\n" + text;
  std::string_view block = kScopePublic;
  if (scope == "partial") block = kScopePartial;
  else if (scope == "all") block = kScopePrivate;
  prepend(text, block);
  if (auto skills = registry::skills_hint(registry::scan_skills(dirs.home, install::payload_dir())))
    prepend(text, *skills);
  if (auto school = school::school_db_context(data)) prepend(text, *school);
  if (!refs.empty()) prepend(text, "[VELLUMAR 참고 자료 DB — 필요할 때만 쓰세요]\n" + refs);
  return text;
}

Result<Json> chat_send(const Json& args, CommandContext& ctx) {
  static constexpr ArgSpec keys[] = {{"conv", ArgType::Text},     {"ai", ArgType::Text},
                                     {"message", ArgType::Text},  {"model", ArgType::OptText},
                                     {"perm", ArgType::OptText},  {"scope", ArgType::OptText}};
  TRY(check_args("chat_send", keys, args));
  Json sub_models = Json::object();
  if (auto it = args.find("subModels"); it != args.end() && !it->is_null()) {
    if (!it->is_object())
      return fail("명령 chat_send 의 인자 subModels 를 읽지 못했습니다: 묶음(객체) 이(가) 와야 합니다");
    sub_models = *it;
  }
  const std::string conv_id = args["conv"].get<std::string>();
  ws::KnownDirs dirs = TRY(require_user_dirs());
  std::string message = ws::truncate_chars(
      ws::trim_unicode(args["message"].get_ref<const std::string&>()), kMaxMessageChars);
  if (message.empty()) return fail("보낼 글이 비어 있습니다");
  if (!chat::is_safe_id(conv_id)) return fail("대화 번호가 이상합니다");
  chat::Conv conv;
  if (auto loaded = TRY(chat::load_conversation_to_continue(dirs, conv_id))) {
    conv = std::move(*loaded);
  } else {
    conv = chat::new_conversation(
        ws::agent_from_name(args["ai"].get_ref<const std::string&>()).value_or(ws::AgentKind::Claude));
    conv.id = conv_id;
  }
  auto session_folder = ws::session_dir(dirs.roaming);
  if (!session_folder) return fail("업무 폴더를 먼저 정해 주세요(설정 → 업무 폴더)");
  ws::AgentProgram program = TRY(find_agent_cli(dirs, conv.ai));
  if (!running_turns::try_insert(conv_id)) return fail("앞 답이 아직 끝나지 않았습니다");
  TurnEntries entries{conv_id};

  if (conv.title.empty()) conv.title = chat::conversation_title(message);
  conv.msgs.push_back(chat::Msg{"me", message, {}, {}, std::nullopt, chat::local_now_minutes()});
  (void)chat::save_conversation(dirs, conv);

  try {
    chat::ChatTurn turn;
    turn.program = program;
    turn.work_dir = *session_folder;
    turn.session = conv.session;
    turn.model = resolve_chat_model(dirs, program, opt_text_arg(args, "model"));
    turn.all_permissions = opt_text_arg(args, "perm") == "all";
    turn.message = compose_chat_text(dirs, message, sub_models, opt_text_arg(args, "scope"));
    turn.no_answer_limit = chat::chat_no_answer_limit();
    chat::Msg answer{"ai", "", {}, {}, std::nullopt, chat::local_now_minutes()};
    chat::run_chat_turn(
        turn, [&](std::uint32_t pid) { running_turns::set_pid(conv_id, pid); },
        [&](chat::ChatEvent event) {
          // The agent has ended by its "done": a stop from now on must not reach a process
          // that may have taken over its id.
          if (std::holds_alternative<chat::ev::Done>(event)) running_turns::set_pid(conv_id, 0);
          auto* session = std::get_if<chat::ev::Session>(&event);
          const bool new_session = session && session->id != conv.session;
          forward_chat_event(conv_id, conv.session, answer, ctx, std::move(event));
          // Kept at once: a window killed before the answer is saved still leaves the agent's
          // session for the next turn to resume.
          if (new_session) (void)chat::save_conversation(dirs, conv);
        });
    conv.msgs.push_back(std::move(answer));
    conv.updated = chat::local_now_minutes();
  } catch (const std::exception& e) {
    return fail("답을 받는 일이 멈췄습니다: " + exception_text(e));
  }
  TRY(chat::save_conversation(dirs, conv));
  return Json(nullptr);
}

Result<Json> chat_stop(const Json& args, CommandContext&) {
  static constexpr ArgSpec keys[] = {{"conv", ArgType::Text}};
  TRY(check_args("chat_stop", keys, args));
  const std::string conv = args["conv"].get<std::string>();
  auto pid = running_turns::pid_of(conv);
  if (!pid || *pid == 0) return Json(false);
  stopped_turns::add(conv);
  platform::kill_process_tree(static_cast<int>(*pid));
  return Json(true);
}

CommandTable chat_commands() {
  return {{"chat_send", CommandMode::Blocking, chat_send},
          {"chat_stop", CommandMode::Blocking, chat_stop}};
}

}  // namespace vellumar::app
