#include "app/shell/window/scripted_backend.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/setup/setup_commands.h"
#include "app/shell/command_names.h"
#include "app/workspace/workspace_commands.h"

namespace vellumar::app {

namespace {

const Json& table_replies() {
  static const Json replies = [] {
    std::ifstream in(VELLUMAR_PAGE_REPLIES);
    std::stringstream text;
    text << in.rdbuf();
    return Json::parse(text.str());
  }();
  return replies;
}

const CommandTable& real_table() {
  static const CommandTable table = [] {
    CommandTable out = setup_commands();
    for (CommandSpec& spec : workspace_commands()) out.push_back(std::move(spec));
    return out;
  }();
  return table;
}

}  // namespace

Json ScriptedBackend::table_reply(const std::string& name) { return table_replies().at(name); }

void ScriptedBackend::real(std::initializer_list<std::string> names) {
  for (const std::string& name : names) {
    auto it = std::find_if(real_table().begin(), real_table().end(),
                           [&](const CommandSpec& spec) { return spec.name == name; });
    if (it == real_table().end()) std::abort();  // a name the program has no body for
    on(name, it->body);
  }
}

ScriptedBackend& backend() {
  static ScriptedBackend* b = new ScriptedBackend;
  return *b;
}

void ScriptedBackend::reset() {
  std::lock_guard lock(mu_);
  bodies_.clear();
  calls_.clear();
  for (const auto& [name, value] : table_replies().items())
    bodies_[name] = [value](const Json&, CommandContext&) -> Result<Json> { return value; };
}

void ScriptedBackend::reply(const std::string& name, Json value) {
  on(name, [value = std::move(value)](const Json&, CommandContext&) -> Result<Json> { return value; });
}

void ScriptedBackend::refuse(const std::string& name, std::string message) {
  on(name, [message = std::move(message)](const Json&, CommandContext&) -> Result<Json> { return fail(message); });
}

void ScriptedBackend::on(const std::string& name, Body body) {
  std::lock_guard lock(mu_);
  bodies_[name] = std::move(body);
}

std::vector<Json> ScriptedBackend::calls(const std::string& name) {
  std::lock_guard lock(mu_);
  return calls_[name];
}

Result<Json> ScriptedBackend::run(const std::string& name, const Json& args, CommandContext& ctx) {
  Body body;
  {
    std::lock_guard lock(mu_);
    calls_[name].push_back(args);
    auto it = bodies_.find(name);
    if (it == bodies_.end()) return fail("시험에 없는 명령: " + name);
    body = it->second;
  }
  return body(args, ctx);
}

CommandTable ScriptedBackend::table() {
  CommandTable out;
  for (const CommandRow& row : command_rows()) {
    std::string name(row.name);
    out.push_back({name, row_mode(row),
                   [this, name](const Json& args, CommandContext& ctx) { return run(name, args, ctx); }});
  }
  return out;
}

}  // namespace vellumar::app
