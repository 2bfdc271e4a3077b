#pragma once
// Conversations with the agents, one JSON file each in the conversations folder.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/workspace/agent_kind.h"
#include "core/workspace/known_dirs.h"
#include "platform/result.h"

namespace vellumar::chat {

struct Msg {
  std::string role;  // "me" for the teacher, "ai" for the agent's answer
  std::string text;
  std::vector<std::string> tools;
  std::vector<std::string> denied;
  std::optional<std::string> error;
  std::string at;  // "%Y-%m-%d %H:%M" local time
  bool operator==(const Msg&) const = default;
};

struct Conv {
  std::string id;
  workspace::AgentKind ai = workspace::AgentKind::Claude;
  std::optional<std::string> session;  // the agent's own id, given back to resume
  std::string title;
  std::string created;
  std::string updated;
  std::vector<Msg> msgs;
  bool operator==(const Conv&) const = default;
};

struct ConvListItem {
  std::string id;
  workspace::AgentKind ai = workspace::AgentKind::Claude;
  std::string title;
  std::string updated;
  bool operator==(const ConvListItem&) const = default;
};

// 8 to 100 bytes of ASCII letters, digits, "-" and "_": safe in a file name.
bool is_safe_id(std::string_view text);
// A safe id that does not begin with "-": a stored agent session id may be handed to the
// agent's program as an argument only then, or it would be read as an option.
bool is_safe_session_id(std::string_view text);

// <roaming>/VELLUMAR/대화; nothing is created.
std::filesystem::path conversations_dir(const workspace::KnownDirs& dirs);
// None when the id is not safe.
std::optional<std::filesystem::path> conversation_path(const workspace::KnownDirs& dirs,
                                                       std::string_view id);

// The file's text as a conversation; none for anything unreadable (a leading byte-order mark
// included).
std::optional<Conv> parse_conversation(std::string_view text);
// The record as the file holds it: pretty JSON, two-space indent, every key written.
std::string conversation_json(const Conv& conv);

// None when the id is refused, the file is absent or not a readable conversation. A file's name
// is its conversation's identity: one whose content names another id counts as damaged.
std::optional<Conv> load_conversation(const workspace::KnownDirs& dirs, std::string_view id);
// The stored conversation that a new message continues, or none when there is none. A file
// there that does not read as this conversation is first moved aside as "<name>.bad-<stamp>",
// so that the new conversation saved under its name cannot destroy it.
[[nodiscard]] Result<std::optional<Conv>> load_conversation_to_continue(
    const workspace::KnownDirs& dirs, std::string_view id);
// Every "*.json" file of the folder whose members before "msgs" read and name the file's own
// id, in the folder's order. Only the file's first 64 KiB are read, never its messages: damage
// further on shows when the conversation is loaded.
std::vector<ConvListItem> list_conversations(const workspace::KnownDirs& dirs);
// Writes the conversation with its texts masked; the caller's record stays as it is.
[[nodiscard]] Result<void> save_conversation(const workspace::KnownDirs& dirs, const Conv& conv);

Conv new_conversation(workspace::AgentKind ai);
// 36 characters in the layout of a version-4 UUID, from the clock and the process id.
std::string new_conversation_id();
// The first message's words joined by single spaces, cut to 40 characters (then "…").
std::string conversation_title(std::string_view text);
// Local time as "%Y-%m-%d %H:%M".
std::string local_now_minutes();

}  // namespace vellumar::chat
