#include "core/school/ical_parse.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/workspace/text_utf8.h"
#include "platform/local_time.h"

namespace vellumar::school {

namespace chr = std::chrono;
using chr::local_seconds;

namespace {

constexpr auto kWindowBack = chr::seconds(3'888'000);
constexpr auto kWindowAhead = chr::seconds(34'560'000);
constexpr int kMaxSteps = 3000;
// Far beyond any real feed; keeps a damaged DTEND (a span of millions of days) from exhausting
// memory and time.
constexpr std::size_t kMaxEvents = 100'000;
// About ten thousand years: a rule step beyond this leaves the dates the system can write.
constexpr std::int64_t kMaxStepDays = 3'650'000;
constexpr std::int64_t kMaxStepMonths = 120'000;

struct Vevent {
  std::string uid;
  std::optional<std::string> summary;
  std::optional<IcalTime> start;
  std::optional<IcalTime> end;
  std::optional<IcalTime> recurrence_id;
  std::map<std::string, std::string> rule;
  std::vector<IcalTime> exdates;
  bool cancelled = false;
};

std::string ascii_upper(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    auto at = s.find(from, pos);
    if (at == std::string::npos) break;
    out.append(s, pos, at - pos);
    out.append(to);
    pos = at + from.size();
  }
  out.append(s, pos);
  s = std::move(out);
}

std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> out;
  for (;;) {
    auto at = s.find(sep);
    out.push_back(s.substr(0, at));
    if (at == std::string_view::npos) return out;
    s.remove_prefix(at + 1);
  }
}

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> signed_number(std::string_view s) {
  bool negative = false;
  if (s.starts_with('+') || s.starts_with('-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  if (!all_digits(s)) return std::nullopt;
  std::int64_t n = 0;
  for (char c : s) {
    if (__builtin_mul_overflow(n, 10, &n) || __builtin_add_overflow(n, c - '0', &n)) return std::nullopt;
  }
  return negative ? -n : n;
}

std::optional<std::uint64_t> unsigned_number(std::string_view s) {
  if (s.starts_with('+')) s.remove_prefix(1);
  if (!all_digits(s)) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : s) {
    if (__builtin_mul_overflow(n, 10u, &n) || __builtin_add_overflow(n, static_cast<unsigned>(c - '0'), &n))
      return std::nullopt;
  }
  return n;
}

std::string unescape_summary(std::string s) {
  replace_all(s, "\\n", " ");
  replace_all(s, "\\N", " ");
  replace_all(s, "\\,", ",");
  replace_all(s, "\\;", ";");
  replace_all(s, "\\\\", "\\");
  return std::string(workspace::trim_unicode(s));
}

std::string format_day(local_seconds t) {
  chr::year_month_day d(chr::floor<chr::days>(t));
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                     static_cast<unsigned>(d.day()));
}

std::string format_minute(local_seconds t) {
  auto day = chr::floor<chr::days>(t);
  chr::hh_mm_ss hms(t - day);
  return fmt::format("{}T{:02}:{:02}", format_day(t), hms.hours().count(), hms.minutes().count());
}

void read_property(Vevent& ev, std::string_view line) {
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return;
  std::string_view prop = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  auto semi = prop.find(';');
  std::string name = ascii_upper(prop.substr(0, semi));
  std::string_view params = semi == std::string_view::npos ? std::string_view() : prop.substr(semi + 1);
  if (name == "UID") {
    ev.uid = std::string(value);
  } else if (name == "SUMMARY") {
    ev.summary = unescape_summary(std::string(value));
  } else if (name == "DTSTART") {
    ev.start = ical_datetime(value, params);
  } else if (name == "DTEND") {
    ev.end = ical_datetime(value, params);
  } else if (name == "RECURRENCE-ID") {
    ev.recurrence_id = ical_datetime(value, params);
  } else if (name == "STATUS") {
    ev.cancelled = value.size() == 9 && ascii_upper(value) == "CANCELLED";
  } else if (name == "EXDATE") {
    for (auto piece : split(value, ','))
      if (auto t = ical_datetime(piece, params)) ev.exdates.push_back(*t);
  } else if (name == "RRULE") {
    std::map<std::string, std::string> rule;
    for (auto piece : split(value, ';')) {
      auto eq = piece.find('=');
      if (eq == std::string_view::npos) continue;
      rule[ascii_upper(piece.substr(0, eq))] = std::string(piece.substr(eq + 1));
    }
    ev.rule = std::move(rule);
  }
}

std::vector<Vevent> read_components(std::string_view input) {
  std::string text(input);
  replace_all(text, "\r\n ", "");
  replace_all(text, "\r\n\t", "");
  replace_all(text, "\n ", "");
  replace_all(text, "\n\t", "");
  std::vector<Vevent> out;
  std::optional<Vevent> open;
  for (std::string_view line : split(text, '\n')) {
    while (line.ends_with('\r')) line.remove_suffix(1);
    if (line == "BEGIN:VEVENT") {
      open.emplace();
    } else if (line == "END:VEVENT") {
      if (open) out.push_back(std::move(*open));
      open.reset();
    } else if (open) {
      read_property(*open, line);
    }
  }
  return out;
}

struct Window {
  local_seconds from;
  local_seconds to;
};

// Moves a time by whole months, keeping the day of the month and the time of day; none when
// that day does not exist in the target month.
std::optional<local_seconds> add_months(local_seconds t, std::int64_t months) {
  auto day = chr::floor<chr::days>(t);
  chr::year_month_day d(day);
  std::int64_t index = static_cast<std::int64_t>(static_cast<int>(d.year())) * 12 +
                       (static_cast<unsigned>(d.month()) - 1) + months;
  std::int64_t y = index >= 0 ? index / 12 : (index - 11) / 12;
  unsigned m = static_cast<unsigned>(index - y * 12) + 1;
  if (y < -32767 || y > 32767) return std::nullopt;
  chr::year_month_day moved{chr::year(static_cast<int>(y)), chr::month(m), d.day()};
  if (!moved.ok()) return std::nullopt;
  return local_seconds(chr::local_days(moved)) + (t - day);
}

// The occurrence starts of one rule (the caller has checked that it has parts).
std::vector<local_seconds> expand(const Vevent& ev, chr::seconds duration, const Window& w) {
  const local_seconds s = ev.start->at;
  auto part = [&](const char* key) -> std::optional<std::string> {
    auto it = ev.rule.find(key);
    return it == ev.rule.end() ? std::nullopt : std::optional(it->second);
  };
  std::string freq = part("FREQ").value_or("");
  std::int64_t interval = 1;
  if (auto v = part("INTERVAL"))
    if (auto n = signed_number(*v); n && *n >= 2) interval = *n;
  std::optional<std::uint64_t> count_limit;
  if (auto v = part("COUNT")) count_limit = unsigned_number(*v);
  std::optional<IcalTime> until;
  if (auto v = part("UNTIL")) until = ical_datetime(*v, "");
  std::optional<std::vector<int>> byday;
  if (auto v = part("BYDAY")) {
    byday = ical_weekday(*v);
    std::sort(byday->begin(), byday->end());
  }
  const bool weekday_mode = byday && freq.size() == 6;
  const bool weekly = freq == "WEEKLY";

  const std::set<local_seconds> exceptions = [&] {
    std::set<local_seconds> set;
    for (const auto& x : ev.exdates) set.insert(x.at);
    return set;
  }();
  std::vector<local_seconds> out;
  std::uint64_t added = 0;
  // False: the rule stops.
  auto add_occurrence = [&](local_seconds o) {
    if (until && o > until->at) return false;
    if (count_limit && added >= *count_limit) return false;
    ++added;
    if (o + duration < w.from || o > w.to) return true;
    if (!exceptions.contains(o)) out.push_back(o);
    return true;
  };

  if (freq != "DAILY" && !weekly && freq != "MONTHLY" && freq != "YEARLY") {
    add_occurrence(s);
    return out;
  }
  for (std::int64_t k = 0; k < kMaxSteps; ++k) {
    std::optional<local_seconds> c;
    std::int64_t steps = 0;
    if (freq == "DAILY" || weekly) {
      if (__builtin_mul_overflow(k, interval, &steps) || (weekly && __builtin_mul_overflow(steps, 7, &steps)) ||
          steps > kMaxStepDays)
        break;
      c = s + chr::days(steps);
    } else {
      if (__builtin_mul_overflow(k, interval, &steps) ||
          (freq == "YEARLY" && __builtin_mul_overflow(steps, 12, &steps)) || steps > kMaxStepMonths)
        break;
      c = add_months(s, steps);
      if (!c) continue;
    }
    if (*c > w.to && !(weekday_mode && weekly)) break;
    if (weekday_mode && weekly) {
      auto day = chr::floor<chr::days>(*c);
      local_seconds sunday = *c - chr::days(chr::weekday(day).c_encoding());
      if (sunday > w.to) break;
      for (int d : *byday) {
        local_seconds o = sunday + chr::days(d);
        if (o >= s && !add_occurrence(o)) return out;
      }
    } else if (!add_occurrence(*c)) {
      return out;
    }
  }
  return out;
}

}  // namespace

std::vector<int> ical_weekday(std::string_view byday) {
  static constexpr std::array<std::string_view, 7> kCodes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
  std::vector<int> out;
  for (auto piece : split(byday, ',')) {
    if (piece.size() < 2) continue;
    auto code = piece.substr(piece.size() - 2);
    for (int i = 0; i < 7; ++i)
      if (kCodes[i] == code) out.push_back(i);
  }
  return out;
}

std::optional<IcalTime> ical_datetime(std::string_view raw, std::string_view params) {
  std::string_view v = workspace::trim_unicode(raw);
  if (v.size() < 8 || !all_digits(v.substr(0, 8))) return std::nullopt;
  int y = std::stoi(std::string(v.substr(0, 4)));
  unsigned mo = std::stoul(std::string(v.substr(4, 2)));
  unsigned d = std::stoul(std::string(v.substr(6, 2)));
  chr::year_month_day date{chr::year(y), chr::month(mo), chr::day(d)};
  if (!date.ok()) return std::nullopt;
  local_seconds midnight{chr::local_days(date)};
  bool value_date = false;
  for (auto piece : split(ascii_upper(params), ';'))
    if (piece == "VALUE=DATE") value_date = true;
  std::size_t chars = workspace::utf8_length(v);
  if (value_date || chars == 8) return IcalTime{midnight, true};
  if (chars <= 14 || v[8] != 'T') return std::nullopt;
  auto field = [&](std::size_t at) -> std::optional<int> {
    auto f = v.substr(at, 2);
    if (f.size() != 2 || !all_digits(f)) return std::nullopt;
    return (f[0] - '0') * 10 + (f[1] - '0');
  };
  auto h = field(9), mi = field(11), s = field(13);
  if (!h || !mi || !s || *h > 23 || *mi > 59 || *s > 59) return std::nullopt;
  local_seconds at = midnight + chr::hours(*h) + chr::minutes(*mi) + chr::seconds(*s);
  if (v.ends_with('Z')) {
    chr::sys_seconds utc(at.time_since_epoch());
    at = local_seconds((utc + platform::utc_offset(utc)).time_since_epoch());
  }
  return IcalTime{at, false};
}

std::vector<Event> ical_parse(std::string_view text, std::string_view calendar, local_seconds now) {
  std::vector<Vevent> components = read_components(text);
  std::erase_if(components, [](const Vevent& e) { return !e.start || e.cancelled; });
  std::set<std::pair<std::string, local_seconds>> overrides;
  for (const auto& e : components)
    if (e.recurrence_id) overrides.emplace(e.uid, e.recurrence_id->at);
  const Window w{now - kWindowBack, now + kWindowAhead};

  std::vector<Event> out;
  for (const auto& e : components) {
    if (out.size() >= kMaxEvents) break;
    const IcalTime& start = *e.start;
    chr::seconds duration = e.end ? e.end->at - start.at : (start.all_day ? chr::seconds(86400) : chr::seconds(3600));
    std::vector<local_seconds> starts =
        e.rule.empty() ? std::vector<local_seconds>{start.at} : expand(e, duration, w);
    std::string title = e.summary && !e.summary->empty() ? *e.summary : "(제목 없음)";
    for (local_seconds o : starts) {
      if (!e.recurrence_id && overrides.contains({e.uid, o})) continue;
      if (start.all_day) {
        for (local_seconds d = o; d < o + duration && out.size() < kMaxEvents; d += chr::days(1))
          out.push_back({format_day(d), std::nullopt, true, title, std::string(calendar)});
      } else if (out.size() < kMaxEvents) {
        out.push_back({format_minute(o), format_minute(o + duration), false, title, std::string(calendar)});
      }
      if (out.size() >= kMaxEvents) return out;
    }
  }
  return out;
}

}  // namespace vellumar::school
