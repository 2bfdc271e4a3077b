#pragma once
// Command bodies for the page tests: every one of the 94 names answers from a table of replies
// (a small teacher's day) unless a test gives it a body of its own or hands the name to the
// program's real body, which then works in the test's temporary home; every call is recorded.
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/shell/command.h"

namespace vellumar::app {

class ScriptedBackend {
 public:
  using Body = std::function<Result<Json>(const Json& args, CommandContext& ctx)>;

  // Back to the table's replies; the record of calls is emptied.
  void reset();
  void reply(const std::string& name, Json value);
  void refuse(const std::string& name, std::string message);
  void on(const std::string& name, Body body);
  // The program's own body for each name, as the shipped window has it.
  void real(std::initializer_list<std::string> names);
  // The table's reply for the name.
  static Json table_reply(const std::string& name);
  // The arguments of every call of the name so far, in order.
  std::vector<Json> calls(const std::string& name);

  // One body per command name, all answering through this backend.
  CommandTable table();

 private:
  Result<Json> run(const std::string& name, const Json& args, CommandContext& ctx);

  std::mutex mu_;
  std::map<std::string, Body> bodies_;
  std::map<std::string, std::vector<Json>> calls_;
};

ScriptedBackend& backend();

}  // namespace vellumar::app
