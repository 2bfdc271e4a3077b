#pragma once
// The front end's command dispatcher: matches a call's name against the 94 rows, checks its
// arguments, answers the shell's own commands on the calling thread and starts every other body
// as a detached task, so the window never waits for a body.
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/shell/command.h"
#include "app/shell/command_names.h"
#include "app/shell/task_pool.h"

namespace vellumar::app {

// One call from the page. `answer` is called exactly once, from any thread.
struct Call {
  std::string name;
  Json args;
  std::shared_ptr<CommandContext> ctx;
  std::function<void(Result<Json>)> answer;
};

// The rejection of a name that is none of the 94 (the window host sends it).
std::string unknown_command_text(std::string_view name);
// The rejection of a known name whose body this build does not have yet.
std::string missing_body_text(std::string_view name);
// What an exception that escaped a body tells the teacher: the libraries' own English texts say
// nothing to a teacher and stay out of the window.
std::string exception_text(const std::exception& e);

class Dispatcher {
 public:
  // The shell's own four bodies come first; of several bodies for one name the first is kept;
  // bodies for names outside the 94 are never called.
  Dispatcher(const CommandTable& bodies, Runtime& runtime);

  // False, without answering, for a name that is none of the 94; true when the call is (or will
  // be) answered.
  bool dispatch_command(Call call);

  // Whether a body is present for the name (for reports and tests).
  bool has_body(std::string_view name) const;

 private:
  std::unordered_map<std::string, CommandBody> bodies_;
  Runtime& runtime_;
};

}  // namespace vellumar::app
