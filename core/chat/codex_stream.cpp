/*
 * Turns one parsed JSON line into chat events without keeping state between lines. The entry point
 * handles the session, usage and end-of-turn lines itself and hands each completed item to a
 * helper that picks the event by item type. Unknown line and item types are passed over silently.
 */
#include "core/chat/codex_stream.h"

#include <nlohmann/json.hpp>

#include "core/chat/mask_secrets.h"
#include "core/chat/stream_fields.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::chat {
namespace {

using nlohmann::json;

// The first line of the tool's first result text, masked and cut to 160 characters.
std::string mcp_result_line(const json& item) {
  const json& content = json_at(json_at(item, "result"), "content");
  std::string text;
  // front() needs a non-empty array; without one the text stays empty.
  if (content.is_array() && !content.empty()) text = json_str(content.front(), "text");
  return workspace::truncate_chars(mask_secrets(first_line_trimmed(text)), 160);
}

void read_item(const json& item, std::vector<ChatEvent>& out) {
  std::string type = json_str(item, "type");
  if (type == "agent_message") {
    std::string text = json_str(item, "text");
    // Messages come whole, not in pieces, so the newline keeps one from running into the next.
    if (!text.empty()) out.push_back(ev::Text{text + "\n"});
  } else if (type == "command_execution") {
    out.push_back(ev::Tool{"명령", mask_secrets(workspace::truncate_chars(json_str(item, "command"), 120))});
  } else if (type == "web_search") {
    out.push_back(ev::Tool{"웹 찾기", mask_secrets(json_str(item, "query"))});
  } else if (type == "file_change") {
    out.push_back(ev::Tool{"파일 고침", ""});
  } else if (type == "mcp_tool_call") {
    // Server "docs" and tool "search" give "docs·search".
    std::string name = json_str(item, "server") + "·" + json_str(item, "tool");
    // A missing status counts as success too, since only "failed" leads on to the result text.
    if (json_str(item, "status") != "failed") {
      out.push_back(ev::Tool{std::move(name), json_str(json_at(item, "arguments"), "title")});
      return;
    }
    std::string line = mcp_result_line(item);
    // A refusal is told from other failures by its wording alone: the match is case-sensitive and
    // sees just the shortened first line.
    if (line.find("not approved") != std::string::npos || line.find("denied") != std::string::npos)
      out.push_back(ev::Denied{std::move(name), std::move(line)});
    else
      out.push_back(ev::Tool{std::move(name), "실패: " + line});
  }
}

}  // namespace

std::vector<ChatEvent> parse_codex_stream(const json& line) {
  std::vector<ChatEvent> out;
  if (!line.is_object()) return out;
  std::string type = json_str(line, "type");
  if (type == "thread.started") {
    std::string id = json_str(line, "thread_id");
    if (!id.empty()) out.push_back(ev::Session{id});
  } else if (type == "item.completed") {
    // Other item lines are ignored, so an item is listed once, when it is finished.
    read_item(json_at(line, "item"), out);
  } else if (type == "turn.completed") {
    const json& usage = json_at(line, "usage");
    // Usage goes out before the done event that closes the turn.
    if (usage.is_object())
      out.push_back(ev::Usage{json_u64(usage, "input_tokens"), json_u64(usage, "output_tokens")});
    out.push_back(done_ok());
  } else if (type == "turn.failed") {
    out.push_back(done_error(mask_secrets(json_str(json_at(line, "error"), "message"))));
  } else if (type == "error") {
    out.push_back(done_error(mask_secrets(json_str(line, "message"))));
  }
  return out;
}

}  // namespace vellumar::chat
