#include "core/board/date_text.h"

#include "core/workspace/date_ymd.h"

namespace vellumar::board {
using namespace std::chrono;

namespace {
bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}
int number(std::string_view s) {
  int n = 0;
  for (char c : s) n = n * 10 + (c - '0');
  return n;
}
}  // namespace

std::optional<year_month_day> parse_ymd(std::string_view t) {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
  if (!digits(t.substr(0, 4)) || !digits(t.substr(5, 2)) || !digits(t.substr(8, 2)))
    return std::nullopt;
  year_month_day d{year{number(t.substr(0, 4))},
                   month{static_cast<unsigned>(number(t.substr(5, 2)))},
                   day{static_cast<unsigned>(number(t.substr(8, 2)))}};
  if (!d.ok()) return std::nullopt;
  return d;
}

std::string date_add_days(const std::string& date, long long n) {
  auto d = parse_ymd(date);
  if (!d) return date;
  return workspace::date_ymd(year_month_day{sys_days{*d} + days{n}});
}

std::optional<long long> days_between_dates(std::string_view a, std::string_view b) {
  auto da = parse_ymd(a);
  auto db = parse_ymd(b);
  if (!da || !db) return std::nullopt;
  return (sys_days{*db} - sys_days{*da}).count();
}

unsigned weekday_index(year_month_day date) { return weekday{sys_days{date}}.c_encoding(); }

}  // namespace vellumar::board
