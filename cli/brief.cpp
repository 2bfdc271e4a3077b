#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/user_dirs.h"
#include "core/board/board_action.h"
#include "core/board/brief_writer.h"
#include "core/board/date_text.h"
#include "core/board/day_view.h"
#include "core/board/korean_dates.h"
#include "core/school/academic.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::cli {
namespace {

constexpr const char* kUsage = "brief <아침|마감|다음주> [--date 2026-11-06] [--post] [--json]";

std::optional<std::chrono::year_month_day> brief_date(const std::string& given,
                                                      std::chrono::year_month_day today) {
  const std::string t(workspace::trim_unicode(given));
  if (t.empty()) return std::nullopt;
  if (auto d = board::parse_ymd(t)) return d;
  auto dates = board::extract_dates(t, today);
  if (dates.empty()) return std::nullopt;
  return board::parse_ymd(dates.front());
}

}  // namespace

// One of the three briefs for a day: printed as material for an agent, as JSON, or posted.
CommandReply cmd_brief(const CliArgs& args) {
  auto kind = args.words.size() > 1 ? board::brief_layout(args.words[1]) : std::nullopt;
  if (!kind) return reply_fail(kUsage);
  auto dirs = resolve_user_dirs(args);
  if (!dirs) return reply_fail(dirs.error());

  auto date = school::local_today();
  if (auto given = args.option("date")) {
    auto read = brief_date(*given, date);
    if (!read) return reply_fail("날짜를 읽지 못했습니다: " + *given);
    date = *read;
  }
  const board::TodayView view = board::collect_today(*dirs, date);
  if (!view.sources) return reply_fail("드라이브(내 드라이브)를 찾지 못해 재료를 모을 수 없습니다");

  // "--post" anywhere asks for posting, also where a fixed option took it as its value.
  const bool post = args.has_option("post") || args.target == "--post" ||
                    args.profile == std::filesystem::path("--post") ||
                    args.from == std::filesystem::path("--post");
  const std::string day = workspace::date_ymd(date);
  const std::string text = board::write_brief(kind->word, board::brief_input(view), day, post);
  const std::string title(kind->title);
  if (post) {
    auto posted = board::apply_board_action(workspace::data_dir(),
                                            board::Cmd{.cmd = "brief",
                                                       .title = title,
                                                       .by = "vellumar brief",
                                                       .text = text,
                                                       .kind = std::string(kind->word)});
    if (!posted) return reply_fail(posted.error());
    return reply_ok(fmt::format("브리핑 #{} 올림 ({})", posted->value_or(0), title));
  }
  if (args.json) {
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    reply["kind"] = kind->word;
    reply["title"] = title;
    reply["date"] = day;
    reply["text"] = text;
    return reply_ok(json_pretty(reply));
  }
  return reply_ok(fmt::format("# {} 재료 · {}\n\n{}", title, day, text));
}

}  // namespace vellumar::cli
