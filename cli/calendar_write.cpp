#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <optional>

#include <date/date.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "cli/calendar_commands.h"
#include "core/workspace/date_ymd.h"
#include "core/workspace/file_lock.h"
#include "core/workspace/bounded_read.h"
#include "core/workspace/file_replace.h"
#include "core/workspace/text_utf8.h"
#include "core/workspace/json_bounds.h"

namespace vellumar::cli {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

constexpr std::size_t kMaxEvents = 2000;
// 2000 events of 200-character titles are well under a megabyte; an agent's export with every
// member it knows fits many times over.
constexpr std::size_t kMaxInputBytes = 16 * 1024 * 1024;
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool digits(std::string_view text, std::size_t from, std::size_t count) {
  for (std::size_t i = from; i < from + count; ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

int number(std::string_view text, std::size_t from, std::size_t count) {
  int n = 0;
  for (std::size_t i = from; i < from + count; ++i) n = n * 10 + (text[i] - '0');
  return n;
}

// The date of the first ten bytes, "YYYY-MM-DD"; a multi-byte character there is no digit.
std::optional<std::chrono::year_month_day> read_date(std::string_view text) {
  if (text.size() < 10 || !digits(text, 0, 4) || text[4] != '-' || !digits(text, 5, 2) ||
      text[7] != '-' || !digits(text, 8, 2))
    return std::nullopt;
  std::chrono::year_month_day day{std::chrono::year{number(text, 0, 4)},
                           std::chrono::month{static_cast<unsigned>(number(text, 5, 2))},
                           std::chrono::day{static_cast<unsigned>(number(text, 8, 2))}};
  if (!day.ok()) return std::nullopt;
  return day;
}

// The first sixteen bytes when they read as "YYYY-MM-DDTHH:MM".
std::optional<std::string> read_time(std::string_view text) {
  if (text.size() < 16 || !read_date(text) || text[10] != 'T' || !digits(text, 11, 2) ||
      text[13] != ':' || !digits(text, 14, 2) || number(text, 11, 2) > 23 || number(text, 14, 2) > 59)
    return std::nullopt;
  return std::string(text.substr(0, 16));
}

std::optional<std::string> text_member(const ordered_json& element, const char* key) {
  auto it = element.find(key);
  if (it == element.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// The events of the input's elements, in input order, up to the list's limit.
class EventList {
 public:
  void add(const ordered_json& element) {
    if (events_.size() < kMaxEvents) add_events(element);
  }
  ordered_json& events() { return events_; }

 private:
  void add_events(const ordered_json& element);
  ordered_json events_ = ordered_json::array();
};

void EventList::add_events(const ordered_json& element) {
  ordered_json& events = events_;
  if (!element.is_object()) return;
  auto raw_title = text_member(element, "title");
  if (!raw_title) return;
  std::string_view trimmed = workspace::trim_unicode(*raw_title);
  if (trimmed.empty()) return;
  const std::string title = workspace::truncate_chars(trimmed, 200);
  const std::string calendar = workspace::truncate_chars(text_member(element, "calendar").value_or("캘린더"), 60);

  auto date_text = text_member(element, "date");
  if (auto first = date_text ? read_date(*date_text) : std::nullopt) {
    auto end_text = text_member(element, "endDate");
    std::optional<std::string> end;
    if (end_text && read_date(*end_text)) end = end_text->substr(0, 10);
    std::chrono::sys_days day{*first};
    for (;;) {
      const std::size_t before = events.size();
      events.push_back({{"start", workspace::date_ymd(std::chrono::year_month_day{day})},
                        {"allDay", true},
                        {"title", title},
                        {"calendar", calendar}});
      if (!end) break;
      day += std::chrono::days{1};
      if (!(workspace::date_ymd(std::chrono::year_month_day{day}) < *end) || before > kMaxEvents - 2) break;
    }
    return;
  }
  auto start_text = text_member(element, "start");
  auto start = start_text ? read_time(*start_text) : std::nullopt;
  if (!start) return;
  auto end_text = text_member(element, "end");
  auto end = end_text ? read_time(*end_text) : std::nullopt;
  events.push_back({{"start", *start},
                    {"end", end ? ordered_json(*end) : ordered_json(nullptr)},
                    {"allDay", false},
                    {"title", title},
                    {"calendar", calendar}});
}

std::string utc_now_millis() {
  auto now = std::chrono::floor<std::chrono::milliseconds>(std::chrono::system_clock::now());
  return date::format("%Y-%m-%dT%H:%M:%SZ", now);
}

// The input: the `--file` file or standard input, whole up to the bound.
Result<std::string> read_input(const CliArgs& args) {
  if (auto file = args.option("file")) return workspace::read_file_bounded(fs::path(*file), kMaxInputBytes);
  return workspace::read_stream_bounded(stdin, kMaxInputBytes);
}

// The members of an input element that an event is made of; the reader keeps no others.
bool event_member(std::string_view key) {
  return key == "title" || key == "calendar" || key == "date" || key == "endDate" ||
         key == "start" || key == "end";
}

// Parses the text and takes each element of a top-level array as soon as it has been read,
// keeping neither the element nor anything an event is not made of: what the reader holds
// stays small whatever the input holds. None when the text is no JSON; `array` says whether
// the value was an array.
std::optional<EventList> read_events(std::string_view text, bool& array) {
  EventList list;
  array = false;
  using Event = ordered_json::parse_event_t;
  auto keep = [&](int depth, Event event, ordered_json& parsed) {
    if (depth == 0) {
      if (event == Event::array_start) array = true;
      return true;
    }
    if (!array) return false;  // only whether the value is an array matters then
    if (depth == 1) {
      if (event == Event::object_start) return true;
      if (event == Event::object_end) list.add(parsed);
      return false;  // an element is dropped once taken; one that is no object makes no event
    }
    if (depth == 2 && event == Event::key) return event_member(parsed.get_ref<const std::string&>());
    // Nested containers make no text of any member.
    return event != Event::object_start && event != Event::array_start;
  };
  if (!workspace::json_within_bounds(text)) return std::nullopt;
  ordered_json value = ordered_json::parse(text, keep, false);
  if (value.is_discarded()) return std::nullopt;
  return list;
}

// Sorts, documents and writes the list; the number of events written.
Result<std::size_t> write_events(const fs::path& data, EventList& list) {
  ordered_json& events = list.events();
  std::stable_sort(events.begin(), events.end(), [](const ordered_json& a, const ordered_json& b) {
    return a["start"].get_ref<const std::string&>() < b["start"].get_ref<const std::string&>();
  });
  const ordered_json document = {{"updatedAt", utc_now_millis()},
                                 {"source", "구글 캘린더 커넥터"},
                                 {"events", events}};
  std::error_code ec;
  fs::create_directories(data, ec);
  if (ec) return fail(ec.message());
  TRY(workspace::replace_file_locked(data / "calendar.json",
                              document.dump(2, ' ', false, ordered_json::error_handler_t::replace)));
  return events.size();
}

}  // namespace

CommandReply calendar_write(const CliArgs& args, const workspace::KnownDirs&, const fs::path& data) {
  auto input = read_input(args);
  if (!input) return reply_fail("오류: " + input.error());
  std::string_view text = *input;
  while (text.starts_with(kBom)) text.remove_prefix(kBom.size());
  bool array = false;
  auto list = read_events(text, array);
  // Where the text stops being JSON, told in Korean.
  if (!list) return reply_fail("오류: " + workspace::json_fault_korean(text));
  if (!array) return reply_fail("오류: 일정은 JSON 배열이어야 합니다.");
  auto written = write_events(data, *list);
  if (!written) return reply_fail("오류: " + written.error());
  return reply_ok(fmt::format("calendar.json 에 일정 {}건을 썼습니다.", *written));
}

}  // namespace vellumar::cli
