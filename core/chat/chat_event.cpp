#include "core/chat/chat_event.h"

#include <nlohmann/json.hpp>

namespace vellumar::chat {
namespace {

using ordered = nlohmann::ordered_json;

template <class... F>
struct Overload : F... { using F::operator()...; };

ordered event_object(const ChatEvent& event) {
  ordered o;
  o["t"] = std::string(event_tag(event));
  std::visit(Overload{
                 [&](const ev::Session& e) { o["id"] = e.id; },
                 [&](const ev::Text& e) { o["d"] = e.d; },
                 [&](const ev::Tool& e) { o["name"] = e.name; o["hint"] = e.hint; },
                 [&](const ev::Denied& e) { o["name"] = e.name; o["hint"] = e.hint; },
                 [&](const ev::Agent& e) { o["id"] = e.id; o["name"] = e.name; o["task"] = e.task; },
                 [&](const ev::Sub& e) { o["id"] = e.id; o["name"] = e.name; o["hint"] = e.hint; },
                 [&](const ev::Back& e) { o["id"] = e.id; },
                 [&](const ev::Usage& e) { o["input"] = e.input; o["output"] = e.output; },
                 [&](const ev::Done& e) {
                   o["ok"] = e.ok;
                   o["error"] = e.error ? ordered(*e.error) : ordered(nullptr);
                 },
             },
             event);
  return o;
}

std::string dump(const ordered& o) {
  // Agent text may carry broken bytes; they must not stop the event.
  return o.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

ChatEvent done_ok() { return ev::Done{true, std::nullopt}; }
ChatEvent done_error(std::string error) { return ev::Done{false, std::move(error)}; }

std::string_view event_tag(const ChatEvent& event) {
  static constexpr std::string_view tags[] = {"session", "text",  "tool",  "denied", "agent",
                                              "sub",     "back",  "usage", "done"};
  return tags[event.index()];
}

std::string chat_event_json(const ChatEvent& event) { return dump(event_object(event)); }

std::string chat_event_payload(std::string_view conv, const ChatEvent& event) {
  ordered o;
  o["conv"] = std::string(conv);
  o["ev"] = event_object(event);
  return dump(o);
}

}  // namespace vellumar::chat
