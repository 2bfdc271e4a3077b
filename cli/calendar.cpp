#include <string_view>

#include "cli/calendar_commands.h"
#include "cli/calendar_google.h"
#include "cli/commands.h"
#include "cli/user_dirs.h"

namespace vellumar::cli {

namespace {

struct CalendarWord {
  std::string_view word;
  CalendarFn run;
};

constexpr CalendarWord kWords[] = {
    {"list", calendar_list},
    {"add", calendar_add},
    {"remove", calendar_remove},
    {"refresh", calendar_refresh},
    {"google", calendar_google},
};

}  // namespace

CommandReply cmd_calendar(const CliArgs& args) {
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return reply_fail(dirs.error());
  auto data = workspace::data_dir();
  std::string_view word = args.words.size() > 1 ? std::string_view(args.words[1]) : "list";
  for (const auto& w : kWords)
    if (w.word == word) return w.run(args, *dirs, data);
  return calendar_list(args, *dirs, data);
}

}  // namespace vellumar::cli
