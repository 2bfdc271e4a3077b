#include "core/school/ical_parse.h"

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <libical/ical.h>

#include "core/school/ical_components.h"
#include "core/school/ical_rules.h"
#include "core/school/ical_zones.h"
#include "core/workspace/ascii_text.h"
#include "core/workspace/text_utf8.h"

namespace vellumar::school {

namespace chr = std::chrono;
using chr::local_seconds;

namespace {

constexpr auto kWindowBack = chr::seconds(3'888'000);
constexpr auto kWindowAhead = chr::seconds(34'560'000);
constexpr std::size_t kMaxEvents = 100'000;
// Recurrence work, in steps of a rule's own frequency. A step that gives an occurrence inside
// the window is paid for by the cap on events; the others (days a rule's filters pass over, the
// past walked through to count a COUNT) are paid from the rule's own budget. Each event's rules
// get an equal share of the feed's steps, fixed before any is expanded, so that no number of
// costly rules can hide the ordinary events after them; a share is at most kRuleSteps (which
// also bounds one rule's whole walk) and at least kLeastShare (the feed's whole work then
// stays within its size: an event takes some fifty bytes at least). The library takes some
// microseconds a step.
constexpr std::int64_t kFeedSteps = 200'000;
constexpr std::int64_t kRuleSteps = 20'000;
constexpr std::int64_t kLeastShare = 4;
// A wall clock of any zone is within this of local time (offsets run from -12 to +14 hours),
// so rules written in a zone are walked this much beyond the window and the occurrences tested
// in local time; a day or a floating time is local already.
constexpr auto kZoneSlack = chr::hours(27);
constexpr auto kDay = chr::seconds(86'400);
constexpr auto kHour = chr::seconds(3'600);

struct Window {
  local_seconds from;
  local_seconds to;
};

using Component = std::unique_ptr<icalcomponent, decltype(&icalcomponent_free)>;

Component parse_component(std::string_view text, const IcalSpan& span, IcalWork& work) {
  IcalChunk chunk = ical_component_text(text, span);
  work.longest_line = std::max(work.longest_line, chunk.longest_line);
  Component c(icalparser_parse_string(chunk.text.c_str()), &icalcomponent_free);
  if (c && icalcomponent_isa(c.get()) != ICAL_VEVENT_COMPONENT) c.reset();
  return c;
}

// The library accepts dates such as February 30 and hours such as 25.
bool civil(const icaltimetype& t) {
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1) return false;
  chr::year_month_day d{chr::year(t.year), chr::month(static_cast<unsigned>(t.month)),
                        chr::day(static_cast<unsigned>(t.day))};
  if (!d.ok()) return false;
  return t.is_date || (t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 &&
                       t.second <= 59);
}

// A written time with the zone to read it in; the fields carry no zone of their own.
struct Moment {
  icaltimetype wall;
  IcalZone zone;
  local_seconds local() const { return ical_local_time(wall, zone); }
  chr::local_days day() const { return chr::floor<chr::days>(ical_wall_seconds(wall)); }
};

std::optional<Moment> moment_of(icalproperty* prop, icaltimetype value, IcalZones& zones) {
  if (icaltime_is_null_time(value) || !civil(value)) return std::nullopt;
  IcalZone zone;
  if (!value.is_date) {
    if (icaltime_is_utc(value)) {
      zone.kind = IcalZone::Kind::utc;
    } else if (icalparameter* tzid = icalproperty_get_first_parameter(prop, ICAL_TZID_PARAMETER)) {
      zone = zones.find(icalparameter_get_tzid(tzid));
    }
  }
  value.zone = nullptr;
  return Moment{value, zone};
}

// One start of an event: its local time (midnight for a day) and, for a period in RDATE, its
// own length.
struct Occurrence {
  local_seconds at;
  std::optional<chr::seconds> length;
};

// The work of one event's rules.
struct Budget {
  std::int64_t left;       // steps that gave no occurrence inside the window
  std::int64_t walked = 0;  // all steps
  bool cut = false;
  bool spent() {
    if (left > 0) return false;
    cut = true;
    return true;
  }
};

std::int64_t step_seconds(icalrecurrencetype_frequency freq) {
  switch (freq) {
    case ICAL_SECONDLY_RECURRENCE: return 1;
    case ICAL_MINUTELY_RECURRENCE: return 60;
    case ICAL_HOURLY_RECURRENCE: return 3'600;
    case ICAL_DAILY_RECURRENCE: return 86'400;
    case ICAL_WEEKLY_RECURRENCE: return 7 * 86'400;
    case ICAL_MONTHLY_RECURRENCE: return 28 * 86'400;
    case ICAL_YEARLY_RECURRENCE: return 365 * 86'400;
    default: return 0;
  }
}

// A code given twice ("BYMONTHDAY=1,1,...") names the same instances; the library would produce
// each once per repetition. The order is kept: the library has put the weekdays in week order.
template <std::size_t N>
void unique_codes(short (&codes)[N]) {
  std::size_t n = 0;
  while (n < N && codes[n] != ICAL_RECURRENCE_ARRAY_MAX) ++n;
  std::array<short, N> sorted;
  std::copy(codes, codes + n, sorted.begin());
  std::sort(sorted.begin(), sorted.begin() + n);
  if (std::adjacent_find(sorted.begin(), sorted.begin() + n) == sorted.begin() + n) return;
  std::set<short> seen;
  short* kept = std::remove_if(codes, codes + n, [&](short c) { return !seen.insert(c).second; });
  std::fill(kept, codes + n, static_cast<short>(ICAL_RECURRENCE_ARRAY_MAX));
}

// UNTIL as a wall time of the start's own zone. A date ends the rule at 00:00 of that day.
local_seconds until_wall(icaltimetype until, const Moment& start) {
  const bool utc = icaltime_is_utc(until);
  until.zone = nullptr;
  if (start.wall.is_date || until.is_date) return local_seconds(chr::floor<chr::days>(ical_wall_seconds(until)));
  local_seconds written = ical_wall_seconds(until);
  if (!utc || start.zone.kind == IcalZone::Kind::utc) return written;
  return ical_zone_wall(chr::sys_seconds(written.time_since_epoch()), start.zone);
}

// The occurrences one RRULE adds after the start. The library walks the rule from the start,
// or from just before the window when no COUNT makes the earlier ones matter, and never past
// the window; every step it takes is paid from the rule's budget. The forms that the library
// expands otherwise than RFC 5545 are expanded by ical_own_expand instead.
void expand_rule(icalrecurrencetype rule, const Moment& start, chr::seconds length, const Window& w,
                 Budget& budget, std::vector<Occurrence>& out) {
  const std::int64_t step = step_seconds(rule.freq);
  if (step == 0 || (rule.until.year != 0 && !civil(rule.until))) return;
  unique_codes(rule.by_second);
  unique_codes(rule.by_minute);
  unique_codes(rule.by_hour);
  unique_codes(rule.by_day);
  unique_codes(rule.by_month_day);
  unique_codes(rule.by_year_day);
  unique_codes(rule.by_week_no);
  unique_codes(rule.by_month);
  unique_codes(rule.by_set_pos);
  const int count = rule.count;  // the start counts as the first
  rule.count = 0;
  const bool date = start.wall.is_date;
  const local_seconds first = ical_wall_seconds(start.wall);
  const chr::seconds slack = date || start.zone.kind == IcalZone::Kind::floating ? chr::seconds(0) : kZoneSlack;
  const local_seconds window_from = w.from - length - slack;
  local_seconds end = w.to + slack;
  if (!icaltime_is_null_time(rule.until)) end = std::min(end, until_wall(rule.until, start));
  if (end < first) return;
  auto add = [&](local_seconds wall) {
    out.push_back({ical_local_time(ical_wall_fields(wall, date), start.zone), std::nullopt});
  };
  if (ical_own_rule(rule)) {
    // Its steps take little time; only their number is bounded.
    IcalRuleWalk walk{first, date, window_from, end, count, kRuleSteps};
    IcalRuleWalked walked = ical_own_expand(rule, walk, add);
    budget.walked += walked.steps;
    budget.cut = budget.cut || walked.cut;
    return;
  }
  // The library walks wall clocks; marked as UTC, which has no gaps to skip, it walks them
  // nearly twice as fast as unmarked ones.
  auto marked = [](icaltimetype t) {
    t.zone = icaltimezone_get_utc_timezone();
    return t;
  };
  using Iterator = std::unique_ptr<icalrecur_iterator, decltype(&icalrecur_iterator_free)>;
  // The walk begins at the start, or just before the window when no COUNT makes the earlier
  // occurrences matter, and goes no further than one rule may walk.
  // The library moves the start of a rule by the second or minute only at great cost (up to
  // milliseconds a time, growing with the distance), so such a rule is walked from its start,
  // in one stretch, every step paid for.
  const bool fine = rule.freq == ICAL_SECONDLY_RECURRENCE || rule.freq == ICAL_MINUTELY_RECURRENCE;
  local_seconds from = first;
  if (count == 0 && window_from > first && !fine) {
    if (end < window_from) return;  // over before the window
    from = window_from;
  }
  auto limit_from = [&](local_seconds begin) {
    return (end - begin).count() / step > kRuleSteps ? begin + chr::seconds(kRuleSteps * step) : end;
  };
  local_seconds limit = limit_from(from);
  // The library walks a stretch without a word until it finds an occurrence, so it is given
  // stretches no longer than the budget left; the steps that find occurrences in the window are
  // given back, and the next stretch goes on where this one ended.
  local_seconds walked = from, last_given = first;
  int n = 1;
  for (bool first_stretch = true;; first_stretch = false) {
    if (budget.spent()) return;
    const local_seconds stretch_to =
        (limit - from).count() / step > budget.left ? from + chr::seconds(budget.left * step) : limit;
    if (fine) limit = stretch_to;
    rule.until = marked(ical_wall_fields(stretch_to, date));
    Iterator it(icalrecur_iterator_new(rule, marked(start.wall)), &icalrecur_iterator_free);
    if (it && from > first && !icalrecur_iterator_set_start(it.get(), marked(ical_wall_fields(from, date))))
      it.reset();
    if (!it) {
      if (!first_stretch || from == first) {
        budget.cut = budget.cut || !first_stretch;
        return;
      }
      // The library could not start the rule later: walk from the start.
      from = walked = first;
      limit = limit_from(first);
      continue;
    }
    for (;;) {
      icaltimetype t = icalrecur_iterator_next(it.get());
      const bool done = icaltime_is_null_time(t);
      const local_seconds at = done ? stretch_to : ical_wall_seconds(t);
      t.zone = nullptr;
      const local_seconds local = done ? local_seconds{} : ical_local_time(t, start.zone);
      // A stretch's end costs only the way left to it; an occurrence at least one step, and
      // none when it is shown (the cap on events bounds those).
      const std::int64_t steps = std::max<std::int64_t>(done ? 0 : 1, (at - walked).count() / step);
      const bool shown = !done && !fine && local + length >= w.from && local <= w.to;
      budget.walked += steps;
      budget.left -= steps - (shown ? 1 : 0);
      walked = std::max(walked, at);
      if (done) break;
      if (at <= last_given) continue;  // the start itself, or given by the stretch before
      last_given = at;
      if (count != 0 && ++n > count) return;
      out.push_back({local, std::nullopt});
      if (budget.spent()) return;
    }
    if (stretch_to >= limit) {
      if (limit < end && (count == 0 || n < count)) budget.cut = true;
      return;
    }
    from = stretch_to;
  }
}

// The event's length: DTEND, else DURATION, else a day or an hour; an end that is not after
// the start counts as none (for a timed event an end equal to the start is a moment).
chr::seconds event_length(icalcomponent* ev, const Moment& start, IcalZones& zones) {
  const bool all_day = start.wall.is_date;
  const chr::seconds fallback = all_day ? kDay : kHour;
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_DTEND_PROPERTY)) {
    auto end = moment_of(p, icalproperty_get_dtend(p), zones);
    if (!end) return fallback;
    if (all_day) {
      auto days = end->day() - start.day();
      return days.count() >= 1 ? chr::duration_cast<chr::seconds>(days) : fallback;
    }
    chr::seconds length = end->local() - start.local();
    return length.count() >= 0 ? length : fallback;
  }
  if (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_DURATION_PROPERTY)) {
    icaldurationtype d = icalproperty_get_duration(p);
    if (icaldurationtype_is_bad_duration(d) || d.is_neg) return fallback;
    chr::seconds length(icaldurationtype_as_int(d));
    if (!all_day) return length;
    auto days = (length + kDay - chr::seconds(1)) / kDay;
    return days >= 1 ? days * kDay : fallback;
  }
  return fallback;
}

// An RRULE the library could not read leaves the event a single one, shown on its start.
bool readable_rule(icalcomponent* ev) {
  for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY))
    if (icalproperty_get_rrule(p).freq != ICAL_NO_RECURRENCE) return true;
  return false;
}

std::string title_of(icalcomponent* ev) {
  const char* summary = icalcomponent_get_summary(ev);
  std::string title = summary ? summary : "";
  std::replace_if(title.begin(), title.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
  title = std::string(workspace::trim_unicode(title));
  return title.empty() ? "(제목 없음)" : title;
}

// The event texts are written by hand: a full feed formats a hundred thousand of them.
void put_digits(char* at, unsigned value, int width) {
  for (int i = width - 1; i >= 0; --i, value /= 10) at[i] = static_cast<char>('0' + value % 10);
}

// "YYYY-MM-DD", or with `minutes` "YYYY-MM-DDTHH:MM". A year past 9999 (a written 9999 moved
// into local time) keeps all its digits.
std::string format_time(local_seconds t, bool minutes) {
  const auto day = chr::floor<chr::days>(t);
  const chr::year_month_day d(day);
  if (static_cast<int>(d.year()) > 9999 || static_cast<int>(d.year()) < 0) {
    const chr::hh_mm_ss hms(t - day);
    std::string out = fmt::format("{:04}-{:02}-{:02}", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                                  static_cast<unsigned>(d.day()));
    if (minutes) out += fmt::format("T{:02}:{:02}", hms.hours().count(), hms.minutes().count());
    return out;
  }
  std::string out(minutes ? 16 : 10, '-');
  put_digits(out.data(), static_cast<unsigned>(static_cast<int>(d.year())), 4);
  put_digits(out.data() + 5, static_cast<unsigned>(d.month()), 2);
  put_digits(out.data() + 8, static_cast<unsigned>(d.day()), 2);
  if (minutes) {
    const chr::hh_mm_ss hms(t - day);
    out[10] = 'T';
    put_digits(out.data() + 11, static_cast<unsigned>(hms.hours().count()), 2);
    out[13] = ':';
    put_digits(out.data() + 14, static_cast<unsigned>(hms.minutes().count()), 2);
  }
  return out;
}

using OverrideKey = std::pair<std::string, local_seconds>;

class Reader {
 public:
  Reader(std::string_view text, std::string_view calendar, local_seconds now)
      : text_(text),
        calendar_(calendar),
        window_{now - kWindowBack, now + kWindowAhead},
        spans_(ical_component_spans(text)) {}

  IcalRead read() {
    // Checked before the library sees any of it: the library builds and frees components
    // recursively.
    for (const IcalSpan& span : spans_)
      if (span.depth > kIcalMaxDepth) {
        IcalRead damaged;
        damaged.unreadable = fmt::format("달력 파일이 망가져 읽지 않았습니다(구성 요소가 {}겹 넘게 겹쳐 있음)", kIcalMaxDepth);
        return damaged;
      }
    zones_.emplace(text_, spans_);
    const auto rules = std::count_if(spans_.begin(), spans_.end(), [](const IcalSpan& s) { return s.rule; });
    share_ = std::clamp<std::int64_t>(kFeedSteps / std::max<std::int64_t>(rules, 1), kLeastShare, kRuleSteps);
    collect_overrides();
    for (const IcalSpan& span : spans_) {
      if (span.kind != IcalKind::event) continue;
      if (Component ev = parse_component(text_, span, out_.work)) read_event(ev.get());
      if (full_) break;
    }
    keep_room_for_the_window();
    return std::move(out_);
  }

 private:
  // Every instance that another VEVENT of the same UID moves or cancels. Only components that
  // name a RECURRENCE-ID need reading ahead.
  void collect_overrides() {
    for (const IcalSpan& span : spans_) {
      if (span.kind != IcalKind::event || !span.recurrence_id) continue;
      Component ev = parse_component(text_, span, out_.work);
      if (!ev) continue;
      if (auto id = recurrence_id(ev.get())) overrides_.emplace(uid_of(ev.get()), id->local());
    }
  }

  std::optional<Moment> recurrence_id(icalcomponent* ev) {
    icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RECURRENCEID_PROPERTY);
    if (!p) return std::nullopt;
    return moment_of(p, icalproperty_get_recurrenceid(p), *zones_);
  }

  static std::string uid_of(icalcomponent* ev) {
    const char* uid = icalcomponent_get_uid(ev);
    return uid ? uid : "";
  }

  void read_event(icalcomponent* ev) {
    icalproperty* dtstart = icalcomponent_get_first_property(ev, ICAL_DTSTART_PROPERTY);
    if (!dtstart) return;
    auto start = moment_of(dtstart, icalproperty_get_dtstart(dtstart), *zones_);
    if (!start || icalcomponent_get_status(ev) == ICAL_STATUS_CANCELLED) return;
    const bool overrides_other = recurrence_id(ev).has_value();
    const chr::seconds length = event_length(ev, *start, *zones_);
    const bool recurring = readable_rule(ev) || icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY);

    std::vector<Occurrence> starts{{start->local(), std::nullopt}};
    // An event's rules (RFC 5545 asks for one) share its budget.
    Budget budget{share_};
    if (recurring) {
      for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RRULE_PROPERTY); p;
           p = icalcomponent_get_next_property(ev, ICAL_RRULE_PROPERTY)) {
        if (budget.spent() || budget.walked >= kRuleSteps) break;
        expand_rule(icalproperty_get_rrule(p), *start, length, window_, budget, starts);
      }
      out_.work.rule_steps += budget.walked;
      out_.work.most_rule_steps = std::max(out_.work.most_rule_steps, budget.walked);
      add_dates(ev, *start, starts);
      std::stable_sort(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
      starts.erase(std::unique(starts.begin(), starts.end(), [](const auto& a, const auto& b) { return a.at == b.at; }),
                   starts.end());
    }
    const std::set<local_seconds> except = exceptions(ev, start->wall.is_date);
    const std::string uid = uid_of(ev);
    const std::string title = title_of(ev);
    if (budget.cut) out_.cut_rules.push_back(title);
    for (const Occurrence& o : starts) {
      if (except.contains(o.at)) continue;
      if (!overrides_other && overrides_.contains({uid, o.at})) continue;
      add(o, o.length.value_or(length), start->wall.is_date, !recurring, title);
      if (full_) return;
    }
  }

  void add_dates(icalcomponent* ev, const Moment& start, std::vector<Occurrence>& out) {
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_RDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_RDATE_PROPERTY)) {
      icaldatetimeperiodtype value = icalproperty_get_rdate(p);
      const bool period = icaltime_is_null_time(value.time);
      auto at = moment_of(p, period ? value.period.start : value.time, *zones_);
      if (!at) continue;
      if (start.wall.is_date) {
        at->wall.is_date = 1;
        at->zone = {};
      }
      std::optional<chr::seconds> length;
      if (period && !start.wall.is_date) {
        if (auto end = moment_of(p, value.period.end, *zones_)) {
          length = end->local() - at->local();
        } else if (!icaldurationtype_is_bad_duration(value.period.duration)) {
          length = chr::seconds(icaldurationtype_as_int(value.period.duration));
        }
        if (length && length->count() < 0) length.reset();
      }
      out.push_back({at->local(), length});
    }
  }

  // The starts that EXDATE removes: exact times, or for an all-day event its days.
  std::set<local_seconds> exceptions(icalcomponent* ev, bool all_day) {
    std::set<local_seconds> out;
    for (icalproperty* p = icalcomponent_get_first_property(ev, ICAL_EXDATE_PROPERTY); p;
         p = icalcomponent_get_next_property(ev, ICAL_EXDATE_PROPERTY)) {
      auto x = moment_of(p, icalproperty_get_exdate(p), *zones_);
      if (!x) continue;
      out.insert(all_day ? local_seconds(x->day()) : x->local());
    }
    return out;
  }

  // The records of one occurrence: a timed one gives one; an all-day one gives one per day.
  // Only what lies inside the window is kept; an event that does not recur and lies wholly
  // outside still shows once, on its start.
  void add(const Occurrence& o, chr::seconds length, bool all_day, bool single, const std::string& title) {
    if (!all_day) {
      const bool inside = o.at + length >= window_.from && o.at <= window_.to;
      if (inside ? take_inside() : single && take_outside())
        out_.events.push_back({format_time(o.at, true), format_time(o.at + length, true), false, title, std::string(calendar_)});
      return;
    }
    const chr::local_days first = chr::floor<chr::days>(o.at);
    const chr::local_days last = first + chr::floor<chr::days>(length) - chr::days(1);
    const chr::local_days from = std::max(first, chr::ceil<chr::days>(window_.from - kDay));
    const chr::local_days to = std::min(last, chr::floor<chr::days>(window_.to));
    if (from > to) {
      if (single && take_outside())
        out_.events.push_back({format_time(o.at, false), std::nullopt, true, title, std::string(calendar_)});
      return;
    }
    for (chr::local_days d = from; d <= to; d += chr::days(1)) {
      if (!take_inside()) return;
      out_.events.push_back({format_time(local_seconds(d), false), std::nullopt, true, title, std::string(calendar_)});
    }
  }

  // The cap holds for the records inside the window; those outside only fill the room left,
  // so that no number of old events can hide the ones the views show.
  bool take_inside() {
    if (inside_ == kMaxEvents) {
      out_.cut = true;
      full_ = true;
      return false;
    }
    ++inside_;
    return true;
  }

  bool take_outside() {
    if (outside_.size() == kMaxEvents) {
      out_.cut = true;
      return false;
    }
    outside_.push_back(out_.events.size());
    return true;
  }

  // Drops the records outside the window that do not fit beside those inside, the last first.
  void keep_room_for_the_window() {
    if (inside_ + outside_.size() <= kMaxEvents) return;
    out_.cut = true;
    std::vector<bool> drop(out_.events.size(), false);
    for (std::size_t i = kMaxEvents - inside_; i < outside_.size(); ++i) drop[outside_[i]] = true;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < out_.events.size(); ++i)
      if (!drop[i]) {
        if (kept != i) out_.events[kept] = std::move(out_.events[i]);
        ++kept;
      }
    out_.events.resize(kept);
  }

  std::string_view text_;
  std::string_view calendar_;
  Window window_;
  std::vector<IcalSpan> spans_;
  std::optional<IcalZones> zones_;  // read once the feed is known to be whole
  std::set<OverrideKey> overrides_;
  std::int64_t share_ = kRuleSteps;  // the budget of each event's rules
  IcalRead out_;
  std::size_t inside_ = 0;
  std::vector<std::size_t> outside_;  // positions of the records outside the window
  bool full_ = false;
};

}  // namespace

std::optional<std::string> ical_cut_note(const IcalRead& read) {
  std::vector<std::string> parts;
  if (read.cut) parts.emplace_back(kIcalCutNote);
  if (!read.cut_rules.empty()) {
    // The first few titles name the rules; the count says how many there were.
    constexpr std::size_t kNamed = 3;
    std::vector<std::string> names;
    for (const std::string& title : read.cut_rules) {
      if (std::find(names.begin(), names.end(), title) != names.end()) continue;
      if (names.size() == kNamed) {
        names.emplace_back("…");
        break;
      }
      names.push_back(title);
    }
    parts.push_back(fmt::format("반복이 너무 잦아 일부만 펼친 일정 {}개: {}", read.cut_rules.size(), fmt::join(names, ", ")));
  }
  if (parts.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(parts, " · "));
}

IcalRead ical_parse(std::string_view text, std::string_view calendar, local_seconds now) {
  // Errors of the library stay inside it: a damaged feed must never end the process.
  static std::once_flag quiet;
  std::call_once(quiet, [] { icalerror_set_errors_are_fatal(0); });
  // The library makes an empty calendar unless it could not be opened at all.
  if (Component probe(icalcomponent_new(ICAL_VCALENDAR_COMPONENT), &icalcomponent_free); !probe) {
    IcalRead none;
    none.unreadable = fmt::format("달력 읽기 도구(libical)를 열지 못했습니다: {}", icalerror_strerror(ICAL_NEWFAILED_ERROR));
    return none;
  }
  return Reader(text, calendar, now).read();
}

}  // namespace vellumar::school
