#include "core/board/korean_dates.h"

#include <fmt/format.h>
#include <re2/re2.h>

#include <array>
#include <cstdlib>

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

constexpr int kGroups = 6;  // the whole match and up to five groups
using Groups = std::array<re2::StringPiece, kGroups>;

std::string_view sv(const re2::StringPiece& p) { return std::string_view(p.data(), p.size()); }

// Every match of the pattern replaced by what `rewrite` makes of its groups.
template <class Rewrite>
std::string replace_each(const RE2& pattern, const std::string& text, Rewrite rewrite) {
  std::string out;
  Groups g;
  std::size_t pos = 0;
  const int n = std::min(kGroups, pattern.NumberOfCapturingGroups() + 1);
  while (pos <= text.size() &&
         pattern.Match(text, pos, text.size(), RE2::UNANCHORED, g.data(), n)) {
    std::size_t start = static_cast<std::size_t>(g[0].data() - text.data());
    out.append(text, pos, start - pos);
    out += rewrite(g);
    pos = start + g[0].size();
    if (g[0].empty()) {  // the patterns never match empty text; guard the loop all the same
      if (pos < text.size()) out += text[pos];
      ++pos;
    }
  }
  if (pos < text.size()) out.append(text, pos);
  return out;
}

std::string same_month_second(const Groups& g) {
  return fmt::format("{}. {}.{}·{}. {}.", sv(g[1]), sv(g[2]), sv(g[3]), sv(g[1]), sv(g[4]));
}

std::string same_month_range_end(const Groups& g) {
  if (g[5].data() != nullptr) return std::string(sv(g[0]));  // the number after "~" is a month
  return fmt::format("{}. {}.{}~{}. {}.", sv(g[1]), sv(g[2]), sv(g[3]), sv(g[1]), sv(g[4]));
}

int to_int(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

}  // namespace

int school_year(std::chrono::year_month_day date) {
  int y = static_cast<int>(date.year());
  unsigned m = static_cast<unsigned>(date.month());
  return m <= 2 ? y - 1 : y;
}

std::vector<std::string> extract_dates(std::string_view text,
                                       std::chrono::year_month_day reference) {
  const auto& patterns = workspace::korean_date_patterns();
  std::string t = remove_all(text, "**");
  t = replace_each(patterns.two_days, t, same_month_second);
  t = replace_each(patterns.range, t, same_month_range_end);

  std::vector<std::string> dates;
  Groups g;
  std::size_t pos = 0;
  while (pos < t.size() && patterns.single.Match(t, pos, t.size(), RE2::UNANCHORED, g.data(), 4)) {
    pos = static_cast<std::size_t>(g[0].data() - t.data()) + std::max<std::size_t>(g[0].size(), 1);
    int month = to_int(sv(g[2]));
    int day = to_int(sv(g[3]));
    if (month < 1 || month > 12 || day < 1 || day > 31) continue;
    int year =
        g[1].data() != nullptr ? to_int(sv(g[1])) : school_year(reference) + (month <= 2 ? 1 : 0);
    dates.push_back(fmt::format("{:04}-{:02}-{:02}", year, month, day));
  }
  return dates;
}

}  // namespace vellumar::board
