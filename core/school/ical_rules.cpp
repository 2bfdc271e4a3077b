#include "core/school/ical_rules.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace vellumar::school {

namespace chr = std::chrono;
using chr::local_days;
using chr::local_seconds;

namespace {

template <std::size_t N>
bool given(const short (&codes)[N]) {
  return codes[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// The codes of a part that lie in [low, high], ascending, each once.
template <std::size_t N>
std::vector<int> values(const short (&codes)[N], int low, int high) {
  std::vector<int> out;
  for (std::size_t i = 0; i < N && codes[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (codes[i] >= low && codes[i] <= high) out.push_back(codes[i]);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Weekdays as 0 (Sunday) to 6 (Saturday); the library counts 1 (Sunday) to 7.
int weekday_number(icalrecurrencetype_weekday day) { return static_cast<int>(day) - 1; }

bool ordinal_free(const icalrecurrencetype& rule) {
  for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
    if (icalrecurrencetype_day_position(rule.by_day[i]) != 0) return false;
  return true;
}

// BYDAY as a set of weekday numbers; empty when the part is absent.
std::vector<bool> weekdays(const icalrecurrencetype& rule) {
  std::vector<bool> out(7, false);
  bool any = false;
  for (std::size_t i = 0; i < ICAL_BY_DAY_SIZE && rule.by_day[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    int d = weekday_number(icalrecurrencetype_day_day_of_week(rule.by_day[i]));
    if (d >= 0 && d <= 6) out[static_cast<std::size_t>(d)] = any = true;
  }
  if (!any) out.clear();
  return out;
}

std::vector<bool> months(const icalrecurrencetype& rule) {
  std::vector<bool> out(13, false);
  for (std::size_t i = 0; i < ICAL_BY_MONTH_SIZE && rule.by_month[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
    int m = icalrecurrencetype_month_month(rule.by_month[i]);
    if (m >= 1 && m <= 12) out[static_cast<std::size_t>(m)] = true;
  }
  return out;
}

unsigned weekday_of(local_days d) { return chr::weekday(d).c_encoding(); }

// The times of day of the set: BYHOUR, BYMINUTE and BYSECOND, each the start's own when absent.
std::vector<chr::seconds> times_of_day(const icalrecurrencetype& rule, local_seconds first, bool date) {
  if (date) return {chr::seconds(0)};
  const chr::hh_mm_ss clock(first - chr::floor<chr::days>(first));
  auto or_own = [](std::vector<int> v, long own) { return v.empty() ? std::vector<int>{static_cast<int>(own)} : v; };
  const auto hours = or_own(values(rule.by_hour, 0, 23), clock.hours().count());
  const auto minutes = or_own(values(rule.by_minute, 0, 59), clock.minutes().count());
  const auto seconds = or_own(values(rule.by_second, 0, 59), clock.seconds().count());
  std::vector<chr::seconds> out;
  for (int h : hours)
    for (int m : minutes)
      for (int s : seconds) out.push_back(chr::hours(h) + chr::minutes(m) + chr::seconds(s));
  return out;
}

// The instances of one interval (its days in order, each at every time of day), narrowed by
// BYSETPOS.
std::vector<local_seconds> interval_set(const std::vector<local_days>& days, const std::vector<chr::seconds>& times,
                                        const std::vector<int>& positions) {
  std::vector<local_seconds> all;
  all.reserve(days.size() * times.size());
  for (local_days d : days)
    for (chr::seconds t : times) all.push_back(local_seconds(d) + t);
  if (positions.empty()) return all;
  const long n = static_cast<long>(all.size());
  std::vector<local_seconds> picked;
  for (int p : positions) {
    long at = p > 0 ? p - 1 : n + p;
    if (at >= 0 && at < n) picked.push_back(all[static_cast<std::size_t>(at)]);
  }
  std::sort(picked.begin(), picked.end());
  picked.erase(std::unique(picked.begin(), picked.end()), picked.end());
  return picked;
}

}  // namespace

bool ical_own_rule(const icalrecurrencetype& rule) {
  if (rule.freq == ICAL_WEEKLY_RECURRENCE) {
    if (given(rule.by_month_day) || given(rule.by_year_day) || given(rule.by_week_no)) return false;
    const bool odd_week = rule.week_start != ICAL_NO_WEEKDAY && rule.week_start != ICAL_MONDAY_WEEKDAY &&
                          rule.week_start != ICAL_SUNDAY_WEEKDAY;
    return given(rule.by_set_pos) || (rule.interval > 1 && odd_week);
  }
  if (rule.freq == ICAL_YEARLY_RECURRENCE)
    return given(rule.by_month_day) && !given(rule.by_month) && !given(rule.by_week_no) &&
           !given(rule.by_year_day) && ordinal_free(rule);
  return false;
}

IcalRuleWalked ical_own_expand(const icalrecurrencetype& rule, const IcalRuleWalk& walk,
                               const std::function<void(local_seconds)>& add) {
  IcalRuleWalked out;
  const int interval = std::max<int>(1, rule.interval);
  const local_days first_day = chr::floor<chr::days>(walk.first);
  const std::vector<chr::seconds> times = times_of_day(rule, walk.first, walk.date);
  const std::vector<int> positions = values(rule.by_set_pos, -366 * 24 * 60 * 60, 366 * 24 * 60 * 60);
  const std::vector<bool> by_weekday = weekdays(rule);
  const std::vector<bool> by_month = months(rule);
  const bool month_limit = given(rule.by_month);
  const bool weekly = rule.freq == ICAL_WEEKLY_RECURRENCE;
  const local_days last_day = chr::floor<chr::days>(walk.last);

  // The first day of interval k: a week beginning on WKST (Monday unless named), or a year.
  const int week_start = rule.week_start == ICAL_NO_WEEKDAY ? 1 : weekday_number(rule.week_start);
  const local_days week0 = first_day - chr::days((weekday_of(first_day) + 7 - static_cast<unsigned>(week_start)) % 7);
  const int year0 = static_cast<int>(chr::year_month_day(first_day).year());
  auto interval_start = [&](std::int64_t k) -> std::optional<local_days> {
    if (weekly) return week0 + chr::days(7 * interval * k);
    const std::int64_t y = year0 + k * interval;
    if (y > 9999) return std::nullopt;
    return local_days(chr::year(static_cast<int>(y)) / chr::January / 1);
  };
  std::int64_t k = 0;
  if (walk.count == 0 && walk.wanted_from > walk.first) {
    const local_days from_day = chr::floor<chr::days>(walk.wanted_from);
    if (weekly) k = (from_day - week0).count() / (7 * interval) - 1;
    else k = (static_cast<int>(chr::year_month_day(from_day).year()) - year0) / interval - 1;
    k = std::max<std::int64_t>(k, 0);
  }
  const std::vector<int> month_days = values(rule.by_month_day, -31, 31);
  int n = 1;
  for (;; ++k) {
    const auto begin = interval_start(k);
    if (!begin || *begin > last_day) return out;
    std::vector<local_days> days;
    if (weekly) {
      for (int i = 0; i < 7; ++i) {
        const local_days d = *begin + chr::days(i);
        const bool day_ok = by_weekday.empty() ? weekday_of(d) == weekday_of(first_day) : by_weekday[weekday_of(d)];
        if (day_ok && (!month_limit || by_month[static_cast<unsigned>(chr::year_month_day(d).month())])) days.push_back(d);
      }
    } else {
      const chr::year y = chr::year_month_day(*begin).year();
      for (unsigned m = 1; m <= 12; ++m) {
        const unsigned length = static_cast<unsigned>(chr::year_month_day_last(y / chr::month(m) / chr::last).day());
        std::vector<unsigned> in_month;
        for (int md : month_days) {
          if (md == 0) continue;
          const int day = md > 0 ? md : static_cast<int>(length) + md + 1;
          if (day >= 1 && day <= static_cast<int>(length)) in_month.push_back(static_cast<unsigned>(day));
        }
        std::sort(in_month.begin(), in_month.end());
        in_month.erase(std::unique(in_month.begin(), in_month.end()), in_month.end());
        for (unsigned day : in_month) {
          const local_days d(y / chr::month(m) / chr::day(day));
          if (by_weekday.empty() || by_weekday[weekday_of(d)]) days.push_back(d);
        }
      }
    }
    // The whole interval is paid before it is built: BYSETPOS needs all of it.
    const std::int64_t cost = 1 + static_cast<std::int64_t>(days.size() * times.size());
    if (out.steps + cost > walk.budget) {
      out.cut = true;
      return out;
    }
    out.steps += cost;
    for (local_seconds at : interval_set(days, times, positions)) {
      if (at <= walk.first) continue;
      if (at > walk.last) return out;
      if (walk.count != 0 && ++n > walk.count) return out;
      add(at);
    }
  }
}

}  // namespace vellumar::school
