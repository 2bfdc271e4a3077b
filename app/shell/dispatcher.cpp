#include "app/shell/dispatcher.h"

#include <exception>
#include <new>
#include <system_error>

#include <fmt/format.h>

#include "app/shell/arg_decode.h"
#include "app/shell/own_commands.h"
#include "core/workspace/system_error_text.h"

namespace vellumar::app {
namespace {

// Runs a body; an exception thrown inside it (a bug, never an expected path) rejects the call
// instead of ending the program.
Result<Json> run_body(const CommandBody& body, std::string_view name, const Json& args,
                      CommandContext& ctx) {
  try {
    return body(args, ctx);
  } catch (const std::exception& e) {
    return fail(fmt::format("명령 {} 을(를) 마치지 못했습니다: {}", name, exception_text(e)));
  } catch (...) {
    return fail(fmt::format("명령 {} 을(를) 마치지 못했습니다", name));
  }
}

}  // namespace

std::string unknown_command_text(std::string_view name) {
  return fmt::format("모르는 명령입니다: {}", name);
}

std::string missing_body_text(std::string_view name) {
  return fmt::format("이 판에는 아직 없는 명령입니다: {}", name);
}

std::string exception_text(const std::exception& e) {
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) return workspace::system_error_text(sys->code());
  if (dynamic_cast<const Json::exception*>(&e)) return "받은 자료의 꼴이 예상과 다릅니다";
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "메모리가 모자랍니다";
  return "프로그램 안의 잘못입니다";
}

Dispatcher::Dispatcher(const CommandTable& bodies, Runtime& runtime) : runtime_(runtime) {
  const CommandTable own = shell_commands();
  for (const CommandTable* table : {&own, &bodies})
    for (const CommandSpec& spec : *table)
      if (spec.body && find_command_row(spec.name)) bodies_.try_emplace(spec.name, spec.body);
}

bool Dispatcher::has_body(std::string_view name) const {
  return bodies_.contains(std::string(name));
}

bool Dispatcher::dispatch_command(Call call) {
  const CommandRow* row = find_command_row(call.name);
  if (!row) return false;
  auto it = bodies_.find(call.name);
  if (it == bodies_.end()) {
    call.answer(fail(missing_body_text(call.name)));
    return true;
  }
  CommandBody body = it->second;
  if (row->answer == Answer::Inline || row->answer == Answer::Synchronous) {
    if (row->answer == Answer::Synchronous) {
      if (auto ok = decode_args(*row, call.args); !ok) {
        call.answer(fail(ok.error()));
        return true;
      }
    }
    call.answer(run_body(body, row->name, call.args, *call.ctx));
    return true;
  }
  TaskPool& pool = row->answer == Answer::Blocking ? runtime_.blocking : runtime_.workers;
  pool.spawn([row, body = std::move(body), call = std::move(call)]() mutable {
    if (auto ok = decode_args(*row, call.args); !ok) {
      call.answer(fail(ok.error()));
      return;
    }
    call.answer(run_body(body, row->name, call.args, *call.ctx));
  });
  return true;
}

}  // namespace vellumar::app
