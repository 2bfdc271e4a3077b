#include "app/shell/window_bridge.h"

#include "core/workspace/json_bounds.h"

namespace vellumar::app {

std::string bridge_script() {
  return R"JS((() => {
  if (window.__VELLUMAR__) return;
  const pending = new Map();
  const listeners = new Map();
  let seq = 0;
  const post = (m) => window.webkit.messageHandlers.vellumar.postMessage(JSON.stringify(m));
  const invoke = (cmd, args) => new Promise((resolve, reject) => {
    const id = ++seq;
    pending.set(id, { resolve, reject });
    try {
      post({ id, cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      pending.delete(id);
      reject(String(e));
    }
  });
  const listen = (event, handler) => {
    const name = String(event);
    if (!listeners.has(name)) listeners.set(name, new Set());
    const set = listeners.get(name);
    set.add(handler);
    return Promise.resolve(() => set.delete(handler));
  };
  // What the clipboard holds for a paste, which the engine does not hand to the page:
  // {files: [paths], picture: data address or null}.
  const clipboardPaste = () => new Promise((resolve, reject) => {
    const id = ++seq;
    pending.set(id, { resolve, reject });
    post({ id, native: 'clipboard-paste' });
  });
  const dragHandlers = new Set();
  const onDragDrop = (handler) => {
    dragHandlers.add(handler);
    return Promise.resolve(() => dragHandlers.delete(handler));
  };
  const drag = (ev) => {
    for (const h of Array.from(dragHandlers)) {
      try { h(ev); } catch (e) { console.error(e); }
    }
  };
  const settle = (id, ok, value) => {
    const p = pending.get(id);
    if (!p) return;
    pending.delete(id);
    if (ok) p.resolve(value); else p.reject(value);
  };
  const deliver = (event, payload) => {
    const set = listeners.get(event);
    if (!set) return;
    for (const h of Array.from(set)) {
      try { h({ event, payload }); } catch (e) { console.error(e); }
    }
  };
  Object.defineProperty(window, '__VELLUMAR__', {
    value: Object.freeze({
      invoke, listen, onDragDrop, clipboardPaste,
      core: Object.freeze({ invoke }),
      event: Object.freeze({ listen }),
      _settle: settle, _deliver: deliver, _drag: drag,
    }),
  });
})();
)JS";
}

std::string drag_script(std::string_view type, const std::vector<std::string>& paths) {
  Json ev = {{"type", std::string(type)}, {"paths", paths}};
  return "window.__VELLUMAR__._drag(" + json_text(ev) + ");";
}

std::optional<std::uint64_t> bridge_message_id(std::string_view text) {
  constexpr std::string_view kHead = "{\"id\":";
  if (!text.starts_with(kHead)) return std::nullopt;
  std::uint64_t id = 0;
  std::size_t i = kHead.size();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && i < kHead.size() + 15; ++i)
    id = id * 10 + static_cast<std::uint64_t>(text[i] - '0');
  if (i == kHead.size() || i >= text.size() || text[i] != ',' || id == 0) return std::nullopt;
  return id;
}

std::optional<std::uint64_t> clipboard_paste_request(std::string_view text) {
  Json m = workspace::parse_ordered_json_bounded(text);
  if (m.is_discarded() || !m.is_object()) return std::nullopt;
  auto id = m.find("id");
  auto native = m.find("native");
  if (id == m.end() || !id->is_number_unsigned() || native == m.end() || *native != "clipboard-paste")
    return std::nullopt;
  return id->get<std::uint64_t>();
}

Result<Json> clipboard_paste_answer(const std::vector<std::string>& files,
                                   const std::optional<std::string>& picture) {
  // Base64 makes four characters of three bytes.
  if (picture && picture->size() / 4 * 3 > kPastePictureMax)
    return fail("붙인 그림이 30MB 를 넘어 붙이지 않았습니다. [+ 파일] 로 골라 주세요.");
  return Json{{"files", files}, {"picture", picture ? Json(*picture) : Json(nullptr)}};
}

std::optional<BridgeMessage> parse_bridge_message(std::string_view text) {
  Json m = workspace::parse_ordered_json_bounded(text);
  // The page's JSON.stringify writes a lone surrogate (a cut emoji) as an escape that a strict
  // reader refuses; such a text is read with U+FFFD in its place.
  if (m.is_discarded()) m = workspace::parse_ordered_json_bounded(workspace::mend_lone_surrogates(text));
  if (m.is_discarded() || !m.is_object()) return std::nullopt;
  auto id = m.find("id");
  auto cmd = m.find("cmd");
  if (id == m.end() || !id->is_number_unsigned() || cmd == m.end() || !cmd->is_string())
    return std::nullopt;
  BridgeMessage out{id->get<std::uint64_t>(), cmd->get<std::string>(), Json::object()};
  if (auto args = m.find("args"); args != m.end()) out.args = *args;
  return out;
}

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string reply_script(std::uint64_t id, const Result<Json>& answer) {
  return "window.__VELLUMAR__._settle(" + std::to_string(id) + ", " +
         (answer ? "true, " + json_text(*answer) : "false, " + json_text(Json(answer.error()))) +
         ");";
}

std::string event_script(std::string_view event, const Json& payload) {
  return "window.__VELLUMAR__._deliver(" + json_text(Json(std::string(event))) + ", " +
         json_text(payload) + ");";
}

void handle_invoke(Dispatcher& dispatcher, std::string_view message,
                   std::shared_ptr<CommandContext> ctx,
                   const std::function<void(std::string)>& send_script) {
  auto call = parse_bridge_message(message);
  if (!call) {
    // Every call is answered: one whose id can still be read is refused, so its promise settles.
    if (auto id = bridge_message_id(message)) send_script(reply_script(*id, fail(std::string(kUnreadableCall))));
    return;
  }
  std::uint64_t id = call->id;
  std::string name = call->name;
  Call c{std::move(call->name), std::move(call->args), std::move(ctx),
         [id, send_script](Result<Json> answer) { send_script(reply_script(id, answer)); }};
  if (!dispatcher.dispatch_command(std::move(c)))
    send_script(reply_script(id, fail(unknown_command_text(name))));
}

}  // namespace vellumar::app
