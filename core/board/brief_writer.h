#pragma once
// The morning brief, the deadline check and the next-week preview as Korean Markdown, built
// from the day view alone: nothing is read from disk and nothing changes.
#include <cstddef>
#include <map>
#include <optional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "core/board/claude_sessions.h"
#include "core/board/dated_sources.h"
#include "core/board/json_value.h"
#include "core/school/academic.h"
#include "core/school/calendar_cache.h"

namespace vellumar::board {

struct TodayView;

struct BriefInput {
  Sources sources;
  JsonValue board;
  std::vector<ClaudeSession> sessions;
  std::vector<school::Event> ical_events;
  std::vector<school::Event> google_events;
  std::size_t ical_count = 0;
  std::size_t google_count = 0;  // Google calendars whose "on" is true
};

// The kinds a brief command accepts: "morning" or "아침", "deadline" or "마감", "week" or
// "다음주", compared after every white-space character is removed; none for any other word
// ("note" included: it has no layout of its own).
struct BriefLayout {
  std::string_view word;   // the English kind word
  std::string_view title;  // "아침 브리핑", "마감 점검", "다음 주 미리보기"
};
std::optional<BriefLayout> brief_layout(std::string_view given);

// The input of a view that has sources (the caller refuses a view without them).
BriefInput brief_input(const TodayView& view);

// "deadline" and "morning" pick their layouts; every other word the week layout. `today` is
// "YYYY-MM-DD". A brief that will not be posted tells where to look when no calendar is
// connected.
std::string write_brief(std::string_view kind, const BriefInput& input, const std::string& today,
                        bool posted = true);

struct DayEntry {
  std::string time;
  std::string title;
  std::string label;
  std::string kind;  // hol, vac, school, due, need, cal, todo
};
using DateMap = std::map<std::string, std::vector<DayEntry>>;

DateMap day_entries(const BriefInput& input);
std::vector<std::string> day_lines(const DateMap& map, const std::string& date);

// "D-3", "D+2" or "오늘" (also when a text is not a date).
std::string day_distance_label(const std::string& from, const std::string& to);
// "3. 2.(월)"; a text that is not a date comes back unchanged.
std::string short_date_label(const std::string& date);
// The heading, the items or "- " and the empty text, and an empty line.
std::vector<std::string> brief_section(const std::string& title,
                                       const std::vector<std::string>& items,
                                       std::string_view empty);
std::vector<std::string> brief_semester_line(const BriefInput& input, const std::string& today,
                                             bool posted = true);
std::vector<nlohmann::ordered_json> todos_due_by(const nlohmann::ordered_json& board,
                                                 const std::string& today);
std::vector<nlohmann::ordered_json> open_needs(const nlohmann::ordered_json& board);
std::string deadline_line(const Deadline& deadline, const std::string& today);
std::string need_line(const nlohmann::ordered_json& need, const std::string& today);

// The merged calendar's order: date, then untimed first, then time, then source rank.
bool calendar_item_before(const school::CalendarItem& a, const school::CalendarItem& b);

}  // namespace vellumar::board
