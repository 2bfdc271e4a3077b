#include "core/board/korean_dates.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <array>
#include <cstdlib>
#include <optional>

#include "core/workspace/korean_date_patterns.h"

namespace vellumar::board {

namespace {

std::string remove_all(std::string_view text, std::string_view what) {
  std::string out;
  for (std::size_t pos = 0;;) {
    std::size_t hit = text.find(what, pos);
    out.append(text.substr(pos, hit == std::string_view::npos ? hit : hit - pos));
    if (hit == std::string_view::npos) return out;
    pos = hit + what.size();
  }
}

constexpr int kGroups = 7;  // the whole match and up to six groups
using Groups = std::array<re2::StringPiece, kGroups>;

std::string_view sv(const re2::StringPiece& p) { return std::string_view(p.data(), p.size()); }
bool has(const re2::StringPiece& p) { return p.data() != nullptr; }

int to_int(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

struct Written {
  int year;
  int month;
  int day;
};

std::chrono::year_month_day civil(const Written& w) {
  return std::chrono::year(w.year) / std::chrono::month(static_cast<unsigned>(w.month)) /
         std::chrono::day(static_cast<unsigned>(w.day));
}

// A date of a "·" list: a bare day keeps the month before it and falls after it (in the next
// month when its number is smaller); a date with its own month is read like a date alone, by
// the school year, or in the year that the list has named.
Written listed_date(const Written& prev, std::optional<int> named_year, const Groups& g,
                    std::chrono::year_month_day reference) {
  if (has(g[4])) {
    const int month = to_int(sv(g[3]));
    const int year = has(g[2]) ? to_int(sv(g[2]))
                     : named_year ? *named_year
                                  : school_year(reference) + (month <= 2 ? 1 : 0);
    return {year, month, to_int(sv(g[4]))};
  }
  Written w{prev.year, prev.month, to_int(sv(g[5]))};
  if (w.day < prev.day && ++w.month > 12) {
    w.month = 1;
    ++w.year;
  }
  return w;
}

// The end of a "~" range belongs after its start: without a year of its own it takes the
// start's, and one that would come earlier falls in the next month (only a day written) or the
// next year.
Written range_end(const Written& start, const Groups& g) {
  if (has(g[4])) {
    Written w{has(g[2]) ? to_int(sv(g[2])) : start.year, to_int(sv(g[3])), to_int(sv(g[4]))};
    if (!has(g[2]) && std::pair(w.month, w.day) < std::pair(start.month, start.day)) ++w.year;
    return w;
  }
  Written w{start.year, start.month, to_int(sv(g[5]))};
  if (w.day < start.day && ++w.month > 12) {
    w.month = 1;
    ++w.year;
  }
  return w;
}

// One written date, or a range when `last` is set.
struct Item {
  Written first;
  std::optional<Written> last;
};

std::vector<Item> read_items(std::string_view text, std::chrono::year_month_day reference) {
  const auto& patterns = workspace::korean_date_patterns();
  const std::string t = remove_all(text, "**");
  std::vector<Item> items;
  Groups g;
  std::size_t pos = 0;
  while (pos < t.size() && patterns.single.Match(t, pos, t.size(), RE2::UNANCHORED, g.data(), 4)) {
    pos = static_cast<std::size_t>(g[0].data() - t.data()) + std::max<std::size_t>(g[0].size(), 1);
    const int month = to_int(sv(g[2]));
    const Written first{has(g[1]) ? to_int(sv(g[1])) : school_year(reference) + (month <= 2 ? 1 : 0), month,
                        to_int(sv(g[3]))};
    items.push_back({first, std::nullopt});
    // What follows it: more dates of a "·" list, or the end of a "~" range.
    std::optional<int> named_year;
    if (has(g[1])) named_year = first.year;
    Written prev = first;
    Groups next;
    while (patterns.second.Match(t, pos, t.size(), RE2::ANCHOR_START, next.data(), kGroups) && !has(next[6])) {
      const std::size_t after_weekday = has(next[1]) ? next[1].size() : 0;
      const bool listed = sv(next[0]).substr(after_weekday).starts_with("·");
      Written w = listed ? listed_date(prev, named_year, next, reference) : range_end(prev, next);
      if (!listed && !items.back().last) items.back().last = w;
      else items.push_back({w, std::nullopt});
      if (has(next[2])) named_year = w.year;
      prev = w;
      pos += next[0].size();
    }
  }
  return items;
}

std::string ymd_text(const Written& w) { return fmt::format("{:04}-{:02}-{:02}", w.year, w.month, w.day); }

// Days a range gives one by one: a range longer than a year is no span of days off, and a text
// gives at most some ten years of days in all; past either, a range gives its two ends.
constexpr int kMaxRangeDays = 366;
constexpr int kMaxSpreadDays = 3660;

}  // namespace

int school_year(std::chrono::year_month_day date) {
  int y = static_cast<int>(date.year());
  unsigned m = static_cast<unsigned>(date.month());
  return m <= 2 ? y - 1 : y;
}

std::vector<std::string> extract_dates(std::string_view text,
                                       std::chrono::year_month_day reference) {
  std::vector<std::string> dates;
  // A date that does not exist (February 30) names no day and is left out.
  auto add = [&](const Written& w) {
    if (civil(w).ok()) dates.push_back(ymd_text(w));
  };
  for (const Item& item : read_items(text, reference)) {
    add(item.first);
    if (item.last) add(*item.last);
  }
  return dates;
}

std::vector<std::string> extract_days(std::string_view text, std::chrono::year_month_day reference) {
  std::vector<std::string> days;
  int spread = 0;
  for (const Item& item : read_items(text, reference)) {
    const auto first = civil(item.first);
    if (item.last) {
      const auto last = civil(*item.last);
      if (first.ok() && last.ok()) {
        const int length = (std::chrono::sys_days(last) - std::chrono::sys_days(first)).count() + 1;
        if (length >= 1 && length <= kMaxRangeDays && spread + length <= kMaxSpreadDays) {
          spread += length;
          for (auto d = std::chrono::sys_days(first); d <= std::chrono::sys_days(last); d += std::chrono::days(1)) {
            const std::chrono::year_month_day ymd(d);
            days.push_back(ymd_text({static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                                     static_cast<int>(static_cast<unsigned>(ymd.day()))}));
          }
          continue;
        }
      }
      if (first.ok()) days.push_back(ymd_text(item.first));
      if (last.ok()) days.push_back(ymd_text(*item.last));
      continue;
    }
    if (first.ok()) days.push_back(ymd_text(item.first));
  }
  return days;
}

}  // namespace vellumar::board
