#pragma once
// One event of a running chat turn, as the turn hands it to its caller's sink.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vellumar::chat {

namespace ev {
struct Session { std::string id; bool operator==(const Session&) const = default; };
struct Text { std::string d; bool operator==(const Text&) const = default; };
struct Tool { std::string name, hint; bool operator==(const Tool&) const = default; };
struct Denied { std::string name, hint; bool operator==(const Denied&) const = default; };
struct Agent { std::string id, name, task; bool operator==(const Agent&) const = default; };
struct Sub { std::string id, name, hint; bool operator==(const Sub&) const = default; };
struct Back { std::string id; bool operator==(const Back&) const = default; };
struct Usage {
  std::uint64_t input = 0, output = 0;
  bool operator==(const Usage&) const = default;
};
// `error` is present only when `ok` is false (and may then be empty).
struct Done {
  bool ok = true;
  std::optional<std::string> error;
  bool operator==(const Done&) const = default;
};
}  // namespace ev

using ChatEvent = std::variant<ev::Session, ev::Text, ev::Tool, ev::Denied, ev::Agent, ev::Sub,
                               ev::Back, ev::Usage, ev::Done>;

// Receives the events of one turn, on the turn's own thread, in order; the last one is `done`.
using ChatSink = std::function<void(ChatEvent)>;

ChatEvent done_ok();
ChatEvent done_error(std::string error);

// "session", "text", "tool", ...: the event's tag `t`.
std::string_view event_tag(const ChatEvent& event);

// The event as a compact JSON object: "t" first, then the fields in their order.
std::string chat_event_json(const ChatEvent& event);

// The window payload {"conv": ..., "ev": {...}}, compact.
std::string chat_event_payload(std::string_view conv, const ChatEvent& event);

}  // namespace vellumar::chat
