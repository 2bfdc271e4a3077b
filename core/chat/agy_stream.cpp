#include "core/chat/agy_stream.h"

#include <nlohmann/json.hpp>

#include "core/chat/mask_secrets.h"
#include "core/chat/stream_fields.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

using nlohmann::json;

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void read_result(const json& r, std::vector<ChatEvent>& out) {
  const json& denied = json_at(r, "denied_actions");
  if (denied.is_array()) {
    for (const json& d : denied)
      out.push_back(ev::Denied{
          first_nonempty({json_str(d, "display_name"), json_str(d, "action")}).value_or(""),
          "Antigravity 가 묻지 못해 저절로 거절함"});
  }
  std::string status = json_str(r, "status");
  if (status == "SUCCESS") {
    out.push_back(done_ok());
    return;
  }
  std::string reason = or_error_word(
      first_nonblank({json_str(r, "error"), json_str(r, "response"), status}));
  out.push_back(done_error(mask_secrets(workspace::trim_unicode(reason))));
}

void read_failed_step(const json& s, std::string_view type, std::vector<ChatEvent>& out) {
  auto [name, args] = agy_tool_info(s, type);
  std::string reason =
      first_nonblank({json_str(s, "error"), json_str(json_at(s, "error"), "message"),
                      json_str(json_at(json_at(s, "tool_info"), "error"), "message"),
                      json_str(s, "text")})
          .value_or("");
  std::string hint = workspace::truncate_chars(mask_secrets(first_line_trimmed(reason)), 160);
  if (contains(reason, "permission") || contains(reason, "denied") || contains(reason, "허락"))
    out.push_back(ev::Denied{std::move(name), std::move(hint)});
  else
    out.push_back(ev::Tool{std::move(name), "실패: " + hint});
}

void read_done_step(const json& s, std::string_view type, std::vector<ChatEvent>& out) {
  auto [name, args] = agy_tool_info(s, type);
  if (!contains(name, "subagent")) {
    out.push_back(ev::Tool{name, tool_summary(args)});
    return;
  }
  std::string id = *first_nonempty(
      {json_str(s, "step_id"), json_str(s, "id"), json_str(s, "step_index"), name});
  std::string agent = *first_nonempty({json_str(args, "subagent_name"), json_str(args, "name"),
                                       json_str(args, "agent"), "하위 에이전트"});
  std::string task = first_nonblank({json_str(args, "task"), json_str(args, "prompt"),
                                     json_str(args, "description")})
                         .value_or("");
  out.push_back(ev::Agent{id, std::move(agent), mask_secrets(workspace::truncate_chars(task, 120))});
  out.push_back(ev::Back{id});
}

void read_step(const json& s, std::vector<ChatEvent>& out) {
  std::string type = json_str(s, "step_type");
  if (type.empty() || type == "unknown" || type == "user_input") return;
  std::string state = json_str(s, "state");
  if (type == "agent_response") {
    std::string delta = json_str(s, "text_delta");
    if (!delta.empty()) out.push_back(ev::Text{delta});
    const json& usage = json_at(s, "usage");
    if (state == "DONE" && usage.is_object())
      out.push_back(ev::Usage{json_u64(usage, "input_tokens") + json_u64(usage, "cache_read_tokens"),
                              json_u64(usage, "output_tokens")});
    return;
  }
  if (state == "ERROR" || json_str(s, "status") == "ERROR") read_failed_step(s, type, out);
  else if (state == "DONE") read_done_step(s, type, out);
}

}  // namespace

std::pair<std::string, json> agy_tool_info(const json& step, std::string_view step_type) {
  const json& ti = json_at(step, "tool_info");
  const json& params = json_at(ti, "parameters");
  json args = params.is_object() ? params : json_at(step, "input");
  std::string name = first_nonempty({json_str(step, "tool_name"), json_str(ti, "name"),
                                     json_str(step, "name"), std::string(step_type)})
                          .value_or("");
  if (name == "call_mcp_tool" && !json_str(args, "ServerName").empty()) {
    name = json_str(args, "ServerName") + "·" + json_str(args, "ToolName");
    json inner = json_at(args, "Arguments");
    args = std::move(inner);
  }
  return {std::move(name), std::move(args)};
}

std::vector<ChatEvent> parse_agy_stream(const json& line) {
  std::vector<ChatEvent> out;
  if (!line.is_object()) return out;
  std::string event = json_str(line, "event");
  if (event == "init") {
    std::string id = json_str(line, "conversation_id");
    if (!id.empty()) out.push_back(ev::Session{id});
  } else if (event == "error") {
    out.push_back(done_error(
        mask_secrets(json_str(line, "message") + json_str(json_at(line, "error"), "message"))));
  } else if (event == "result") {
    read_result(json_at(line, "result"), out);
  } else if (event == "step_update") {
    read_step(json_at(line, "step_update"), out);
  }
  return out;
}

}  // namespace vellumar::chat
