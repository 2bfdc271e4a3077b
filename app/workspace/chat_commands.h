#pragma once
// One chat turn from the window: `chat_send` runs it and streams its events as "chat-event",
// `chat_stop` ends it. The running and stopped turns are process-wide tables that the
// conversation commands read too.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/shell/command.h"
#include "core/chat/chat_event.h"
#include "core/chat/conversation.h"
#include "core/workspace/agent_programs.h"
#include "core/workspace/known_dirs.h"

namespace vellumar::app {

inline constexpr std::string_view kChatEvent = "chat-event";
inline constexpr std::string_view kStopNotice = "[멈춤] 을 눌러 멈췄습니다";

// Conversation id to the pid of the agent answering it (0 until its process has started).
namespace running_turns {
// False when the conversation already has an entry: one turn per conversation.
bool try_insert(const std::string& conv);
void set_pid(const std::string& conv, std::uint32_t pid);
std::optional<std::uint32_t> pid_of(const std::string& conv);
void remove(const std::string& conv);
}  // namespace running_turns

// Conversations whose stop was asked.
namespace stopped_turns {
void add(const std::string& conv);
bool contains(const std::string& conv);
void remove(const std::string& conv);
}  // namespace stopped_turns

// The event sink of one turn: gathers the answer into the conversation's record (`session`,
// the answer) and sends the event to the window; a failed turn whose stop was asked ends with
// the stop notice.
void forward_chat_event(const std::string& conv, std::optional<std::string>& session,
                        chat::Msg& answer, CommandContext& ctx, chat::ChatEvent event);

// The model given to the agent for the `model` argument (absent: "auto"); none runs it
// without a model argument.
std::optional<std::string> resolve_chat_model(const workspace::KnownDirs& dirs,
                                              const workspace::AgentProgram& program,
                                              const std::optional<std::string>& model);

// The text handed to the turn: references, school database, skills, document scope, sub-agent
// hint, then the message.
std::string compose_chat_text(const workspace::KnownDirs& dirs, std::string_view message,
                              const Json& sub_models, const std::optional<std::string>& scope);

Result<Json> chat_send(const Json& args, CommandContext& ctx);
Result<Json> chat_stop(const Json& args, CommandContext& ctx);

CommandTable chat_commands();

}  // namespace vellumar::app
