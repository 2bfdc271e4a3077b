#pragma once
// The page's side of the commands: the script that the window injects into every page, the
// message that script posts for a call, and the script that answers it or pushes an event.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/command.h"
#include "app/shell/dispatcher.h"

namespace vellumar::app {

// The name of the page's message channel.
inline constexpr std::string_view kBridgeChannel = "vellumar";

// Defines window.__VELLUMAR__ with invoke(name, args) -> Promise, listen(event, handler) (the
// handler gets {event, payload}), onDragDrop(handler) (the handler gets {type, paths} for
// files dragged onto the window) and clipboardPaste() -> Promise of {files, picture};
// core.invoke and event.listen name the first two again.
std::string bridge_script();

struct BridgeMessage {
  std::uint64_t id = 0;
  std::string name;
  Json args;
};

// None for a message that is not {"id": positive integer, "cmd": text, "args": any}. Escaped
// lone surrogates inside its strings are read as U+FFFD.
std::optional<BridgeMessage> parse_bridge_message(std::string_view text);

// The id of a message the bridge wrote ({"id":N,...}) even when the rest cannot be read.
std::optional<std::uint64_t> bridge_message_id(std::string_view text);

// The id of the page's request for what the clipboard holds ({"id":N,"native":"clipboard-paste"}).
std::optional<std::uint64_t> clipboard_paste_request(std::string_view text);

// The largest picture a paste takes, as the page's own limit for pasted files.
inline constexpr std::size_t kPastePictureMax = 31457280;
// The answer to that request: {"files", "picture"}, or a refusal of a picture past the limit.
Result<Json> clipboard_paste_answer(const std::vector<std::string>& files,
                                   const std::optional<std::string>& picture);

// The rejection of a call whose message cannot be read.
inline constexpr std::string_view kUnreadableCall = "창에서 온 명령을 읽지 못했습니다";

// The script that settles call `id`: resolved with the value or rejected with the message text.
std::string reply_script(std::uint64_t id, const Result<Json>& answer);

// The script that hands one event to the page's listeners.
std::string event_script(std::string_view event, const Json& payload);

// The script that hands a drag of files to the page: type "over", "leave" or "drop".
std::string drag_script(std::string_view type, const std::vector<std::string>& paths);

// Compact JSON with the text as UTF-8; bytes that are not UTF-8 become U+FFFD.
std::string json_text(const Json& value);

// Hands one message from the page to the dispatcher; replies and events go back through
// `send_script` (callable from any thread). Unknown names are rejected here.
void handle_invoke(Dispatcher& dispatcher, std::string_view message,
                   std::shared_ptr<CommandContext> ctx,
                   const std::function<void(std::string)>& send_script);

}  // namespace vellumar::app
