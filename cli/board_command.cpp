#include "cli/board_command.h"

#include <cstdio>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "core/board/board_action.h"
#include "core/board/board_file.h"
#include "core/workspace/bounded_read.h"
#include "core/workspace/known_dirs.h"
#include "core/workspace/utf8.h"

namespace vellumar::cli {
namespace {

using board::Cmd;
using Options = std::map<std::string, std::optional<std::string>, std::less<>>;

constexpr const char* kUsage =
    "vellumar-cli board — 상황판에 보고\n"
    "  board session <세션> <상태> [\"<지금 하는 일>\"]   상태: 대기|작업중|확인필요|완료\n"
    "  board need <세션> \"<확인할 것>\" [--due 11. 3.] [--path <파일>]\n"
    "  board resolve <번호> [--by <누가>]\n"
    "  board log <세션> \"<한 일>\" [--path <파일>]\n"
    "  board brief <아침|마감|다음주|기타> (\"<글>\" | --file <md> | -) [--title <제목>] [--by "
    "<루틴>]\n"
    "  board show | reset";

struct BoardLine {
  std::vector<std::string> words;
  Options options;
};

// An option takes the next word whatever it looks like, so agents can pass any text.
BoardLine parse_board_line(const std::vector<std::string>& all) {
  BoardLine line;
  for (std::size_t i = 1; i < all.size(); ++i) {
    const std::string& w = all[i];
    if (w.size() >= 2 && w.starts_with("--")) {
      std::optional<std::string> value;
      if (i + 1 < all.size()) value = all[++i];
      line.options[w.substr(2)] = std::move(value);
    } else {
      line.words.push_back(w);
    }
  }
  return line;
}

std::optional<std::string> option(const Options& options, std::string_view name) {
  auto it = options.find(name);
  return it == options.end() ? std::nullopt : it->second;
}

std::optional<std::string> word(const std::vector<std::string>& w, std::size_t i) {
  return i < w.size() ? std::optional<std::string>(w[i]) : std::nullopt;
}

std::string rest_joined(const std::vector<std::string>& w, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < w.size(); ++i) {
    if (i > from) out += ' ';
    out += w[i];
  }
  return out;
}

// An optional sign and decimal digits within the signed 64-bit range.
std::optional<std::int64_t> item_number(const std::string& text) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return std::nullopt;
  const std::uint64_t limit = negative ? std::uint64_t{1} << 63 : (std::uint64_t{1} << 63) - 1;
  std::uint64_t value = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    std::uint64_t digit = static_cast<std::uint64_t>(text[i] - '0');
    if (value > (limit - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return negative ? static_cast<std::int64_t>(~value + 1) : static_cast<std::int64_t>(value);
}

// A brief holds at most 8000 characters; an input far past that is refused before it is
// held, whatever it is (a huge file, a device, an endless pipe).
constexpr std::size_t kMaxBriefInput = 1024 * 1024;

Result<std::string> brief_text(const BoardLine& line) {
  std::string text;
  if (auto file = option(line.options, "file")) {
    text = TRY(workspace::read_file_bounded(*file, kMaxBriefInput));
  } else if (line.words.size() >= 3 && line.words[2] == "-") {
    text = TRY(workspace::read_stream_bounded(stdin, kMaxBriefInput));
  } else {
    return rest_joined(line.words, 2);
  }
  if (!workspace::is_valid_utf8(text)) return fail("브리핑 글이 UTF-8 텍스트가 아닙니다.");
  return text;
}

CommandReply refused(const std::string& message) { return reply_fail("오류: " + message); }

}  // namespace

CommandReply run_board(const std::vector<std::string>& all) {
  BoardLine line = parse_board_line(all);
  const auto& w = line.words;
  if (w.empty()) return reply_ok(kUsage);
  const std::string& sub = w[0];
  if (sub == "show") return reply_ok(board::read_board(workspace::data_dir()).dump(2));

  Cmd cmd;
  if (sub == "session") {
    cmd = Cmd{.cmd = "session", .session = word(w, 1), .status = word(w, 2), .task = word(w, 3)};
  } else if (sub == "need") {
    cmd = Cmd{.cmd = "need",
              .session = word(w, 1),
              .text = rest_joined(w, 2),
              .due = option(line.options, "due")};
    cmd.path = option(line.options, "path");
  } else if (sub == "resolve") {
    cmd = Cmd{.cmd = "resolve", .by = option(line.options, "by").value_or("세션")};
    if (w.size() > 1) cmd.id = item_number(w[1]);
  } else if (sub == "log") {
    cmd = Cmd{.cmd = "log",
              .session = word(w, 1),
              .text = rest_joined(w, 2),
              .path = option(line.options, "path")};
  } else if (sub == "brief") {
    auto text = brief_text(line);
    if (!text) return refused(text.error());
    cmd = Cmd{.cmd = "brief",
              .title = option(line.options, "title"),
              .by = option(line.options, "by"),
              .text = *text,
              .kind = word(w, 1)};
  } else if (sub == "reset") {
    cmd = Cmd{.cmd = "reset"};
  } else {
    return reply_fail(kUsage);
  }

  auto applied = board::apply_board_action(workspace::data_dir(), cmd);
  if (!applied) return refused(applied.error());
  if (*applied && sub == "need")
    return reply_ok("확인 필요 #" + std::to_string(**applied) + "\n상황판 갱신됨");
  if (*applied && sub == "brief")
    return reply_ok("브리핑 #" + std::to_string(**applied) + "\n상황판 갱신됨");
  return reply_ok("상황판 갱신됨");
}

}  // namespace vellumar::cli
