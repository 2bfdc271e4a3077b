/*
 * Turns one parsed JSON line into chat events, appended in the order they are to be seen. The
 * entry point branches on the line's "type" and passes assistant and result lines to helpers that
 * share its output vector. A line of another type or shape yields no events rather than an error.
 */
#include "core/chat/claude_stream.h"

#include <nlohmann/json.hpp>

#include "core/chat/mask_secrets.h"
#include "core/chat/stream_fields.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

using nlohmann::json;

// The empty array is static because a reference is returned; callers can loop without a check, but
// only while the line lives.
const json& content_of(const json& line) {
  static const json empty = json::array();
  const json& c = json_at(json_at(line, "message"), "content");
  return c.is_array() ? c : empty;
}

// Text items are skipped: the reply's text arrives through the stream_event deltas and would
// otherwise appear twice.
void read_assistant(const json& line, std::vector<ChatEvent>& out) {
  std::string parent = json_str(line, "parent_tool_use_id");
  for (const json& item : content_of(line)) {
    if (json_str(item, "type") != "tool_use") continue;
    std::string name = json_str(item, "name");
    const json& input = json_at(item, "input");
    // Tested before the name, so an agent started inside a subagent is still reported under its
    // parent.
    if (!parent.empty()) {
      out.push_back(ev::Sub{parent, name, tool_summary(input)});
    } else if (name == "Agent" || name == "Task") {
      // The last candidate is a non-empty literal, so there is a value to dereference.
      std::string kind = *first_nonempty({json_str(input, "subagent_type"), "하위 에이전트"});
      std::string task =
          first_nonblank({json_str(input, "description"), json_str(input, "prompt")}).value_or("");
      out.push_back(ev::Agent{json_str(item, "id"), std::move(kind),
                              mask_secrets(workspace::truncate_chars(task, 120))});
    } else {
      out.push_back(ev::Tool{std::move(name), tool_summary(input)});
    }
  }
}

void read_result(const json& line, std::vector<ChatEvent>& out) {
  const json& usage = json_at(line, "usage");
  if (usage.is_object()) {
    // Cached input is counted apart from input_tokens, so 10 + 2000 read + 300 created gives 2310.
    out.push_back(ev::Usage{json_u64(usage, "input_tokens") +
                                json_u64(usage, "cache_read_input_tokens") +
                                json_u64(usage, "cache_creation_input_tokens"),
                            json_u64(usage, "output_tokens")});
  }
  const json& denials = json_at(line, "permission_denials");
  if (denials.is_array()) {
    for (const json& d : denials)
      out.push_back(ev::Denied{json_str(d, "tool_name"), tool_summary(json_at(d, "tool_input"))});
  }
  // Only a boolean true is a failure; a missing or non-boolean member ends the turn as done.
  const json& is_error = json_at(line, "is_error");
  if (is_error.is_boolean() && is_error.get<bool>()) {
    out.push_back(done_error(mask_secrets(
        or_error_word(first_nonempty({json_str(line, "result"), json_str(line, "subtype")})))));
  } else {
    out.push_back(done_ok());
  }
}

}  // namespace

std::vector<ChatEvent> parse_claude_stream(const json& line) {
  std::vector<ChatEvent> out;
  if (!line.is_object()) return out;
  std::string type = json_str(line, "type");
  if (type == "system") {
    std::string id = json_str(line, "session_id");
    if (json_str(line, "subtype") == "init" && !id.empty()) out.push_back(ev::Session{id});
  } else if (type == "stream_event") {
    const json& event = json_at(line, "event");
    const json& delta = json_at(event, "delta");
    const json& text = json_at(delta, "text");
    // A subagent's own text is dropped here.
    if (json_str(line, "parent_tool_use_id").empty() &&
        json_str(event, "type") == "content_block_delta" &&
        json_str(delta, "type") == "text_delta" && text.is_string())
      out.push_back(ev::Text{text.get<std::string>()});
  } else if (type == "assistant") {
    read_assistant(line, out);
  } else if (type == "user") {
    if (json_str(line, "parent_tool_use_id").empty()) {
      for (const json& item : content_of(line)) {
        // Sent for plain tools' results too; only ev::Agent carries an id to match it with.
        std::string id = json_str(item, "tool_use_id");
        if (json_str(item, "type") == "tool_result" && !id.empty()) out.push_back(ev::Back{id});
      }
    }
  } else if (type == "result") {
    read_result(line, out);
  }
  return out;
}

}  // namespace vellumar::chat
