#pragma once
// One front-end command: a name, where its body runs, and the body itself. The set-up and
// workspace command layers each give a table of these; the desktop program joins them and
// hands them to the shell's dispatcher.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/result.h"

namespace vellumar::app {

using Json = nlohmann::ordered_json;

enum class CommandMode {
  Direct,    // answered at once on the calling thread
  Task,      // runs as a task; its file and HTTP work happen within the task
  Blocking,  // hands its long steps (dialogs, archives, child processes) to the blocking pool
};

// What a body may use besides its arguments: events pushed to the window and the calling
// window itself (owner of dialogs, target of the taskbar flash). Never from the arguments.
class CommandContext {
 public:
  virtual ~CommandContext() = default;
  virtual void emit(std::string_view event, const Json& payload) = 0;
  // The native window of the call, or null when there is none (tests).
  virtual void* window() = 0;
};

// Resolves with one JSON value or rejects with one message text.
using CommandBody = std::function<Result<Json>(const Json& args, CommandContext& ctx)>;

struct CommandSpec {
  std::string name;
  CommandMode mode;
  CommandBody body;
};

using CommandTable = std::vector<CommandSpec>;

}  // namespace vellumar::app
