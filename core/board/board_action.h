#pragma once
// The one way anything changes the status board: one `Cmd`, checked before the lock, applied
// between lock_board and commit_board.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace vellumar::board {

// One board command; every field but `cmd` may be absent. `cmd` is one of todo, todoDone,
// todoDel, need, resolve, log, brief, session, reset (exact, case-sensitive).
struct Cmd {
  std::string cmd;
  std::optional<std::int64_t> id;
  std::optional<std::string> session;
  std::optional<std::string> status;
  std::optional<std::string> title;
  std::optional<std::string> task;
  std::optional<std::string> by;
  std::optional<std::string> text;
  std::optional<std::string> path;
  std::optional<std::string> kind;
  std::optional<std::string> date;
  std::optional<std::string> time;
  std::optional<bool> done;
  std::optional<std::string> due;
};

// The id of the item made or touched (todo, todoDone, need, resolve, brief), or none; or the
// message. When it fails the board file is as it was.
[[nodiscard]] Result<std::optional<std::int64_t>> apply_board_action(
    const std::filesystem::path& dir, const Cmd& cmd);

// The four brief kinds and their default titles.
struct BriefKind {
  std::string_view word;   // "morning", "deadline", "week", "note"
  std::string_view title;  // "아침 브리핑", ...
};
// The kind of an English word or (white space removed) a Korean one; else the message.
[[nodiscard]] Result<BriefKind> parse_brief_kind(const std::optional<std::string>& text);
// The default title of a kind word; empty for an unknown word.
std::string_view brief_kind_title(std::string_view word);

// Trimmed, with the aliases of the drive DB manager session mapped; empty is refused.
[[nodiscard]] Result<std::string> normalize_session_name(const std::optional<std::string>& name);

// Every Unicode white-space character removed.
std::string strip_whitespace(std::string_view text);

// None for no date; the "YYYY-MM-DD" text as given; else the first Korean-written date read
// with `today` as the reference; else the message.
[[nodiscard]] Result<std::optional<std::string>> check_board_date(
    const std::optional<std::string>& text, std::chrono::year_month_day today);

// "H:MM" or "HH:MM" with digits, as "HH:MM"; none for any other text.
std::optional<std::string> normalize_board_time(const std::optional<std::string>& time);

// The text's length in UTF-16 code units.
std::size_t utf16_length(std::string_view text);

// The actions carried out after their checks.
[[nodiscard]] Result<std::int64_t> add_todo(const std::filesystem::path& dir,
                                            const std::string& text,
                                            const std::optional<std::string>& date,
                                            const std::optional<std::string>& time);
[[nodiscard]] Result<void> delete_todo(const std::filesystem::path& dir, std::int64_t id);
[[nodiscard]] Result<void> add_log(const std::filesystem::path& dir, const std::string& session,
                                   const std::string& text, const std::optional<std::string>& path);
[[nodiscard]] Result<std::int64_t> add_brief(const std::filesystem::path& dir,
                                             std::string_view kind, const std::string& title,
                                             const std::string& text, const std::string& by);

}  // namespace vellumar::board
