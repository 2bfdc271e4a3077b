#include "core/school/ical_zones.h"

#include <algorithm>
#include <string>

#include "platform/local_time.h"

namespace vellumar::school {

namespace chr = std::chrono;

namespace {

// The library works out a zone's changes year by year from each observance's start up to the
// year asked for. Observances that start earlier, rules other than yearly ones, and years asked
// for outside this range would make that work unbounded for a hostile feed; real zones (even
// those written from 1601, as some mail programs do) stay well inside.
constexpr int kFirstZoneYear = 1600;
constexpr int kFirstOffsetYear = 1900;
constexpr int kLastOffsetYear = 2100;
constexpr int kMaxObservances = 64;
// Working out one zone costs up to some ten milliseconds: a feed gets this many (real ones name
// a handful) out of at most four times as many names looked up, any further TZID is read as
// local time, and only twice as many of its VTIMEZONE components are read at all.
constexpr std::size_t kMaxZones = 32;
constexpr std::size_t kMaxNames = 4 * kMaxZones;
constexpr int kMaxZoneDates = 512;

bool yearly_only(const icalrecurrencetype& rule) {
  if (rule.freq != ICAL_YEARLY_RECURRENCE || rule.interval != 1) return false;
  for (const short* by : {rule.by_second, rule.by_minute, rule.by_hour, rule.by_year_day,
                          rule.by_week_no, rule.by_set_pos})
    if (by[0] != ICAL_RECURRENCE_ARRAY_MAX) return false;
  return true;
}

bool usable_observance(icalcomponent* obs, int& dates) {
  icalproperty* start = icalcomponent_get_first_property(obs, ICAL_DTSTART_PROPERTY);
  if (!start) return false;
  icaltimetype t = icalproperty_get_dtstart(start);
  if (icaltime_is_null_time(t) || t.year < kFirstZoneYear) return false;
  for (icalproperty* p = icalcomponent_get_first_property(obs, ICAL_RRULE_PROPERTY); p;
       p = icalcomponent_get_next_property(obs, ICAL_RRULE_PROPERTY))
    if (!yearly_only(icalproperty_get_rrule(p))) return false;
  for (icalproperty* p = icalcomponent_get_first_property(obs, ICAL_RDATE_PROPERTY); p;
       p = icalcomponent_get_next_property(obs, ICAL_RDATE_PROPERTY))
    if (++dates > kMaxZoneDates) return false;
  return true;
}

bool usable_timezone(icalcomponent* vtz) {
  if (icalcomponent_isa(vtz) != ICAL_VTIMEZONE_COMPONENT) return false;
  icalproperty* id = icalcomponent_get_first_property(vtz, ICAL_TZID_PROPERTY);
  if (!id || !icalproperty_get_tzid(id)) return false;
  int observances = 0, dates = 0;
  for (icalcomponent* c = icalcomponent_get_first_component(vtz, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(vtz, ICAL_ANY_COMPONENT)) {
    auto kind = icalcomponent_isa(c);
    if (kind != ICAL_XSTANDARD_COMPONENT && kind != ICAL_XDAYLIGHT_COMPONENT) continue;
    if (++observances > kMaxObservances || !usable_observance(c, dates)) return false;
  }
  return observances > 0;
}

// Names as the zone database spells them ("Asia/Seoul", "Etc/GMT+9"): the library opens a file
// of that name under the database folder, so nothing else may reach it.
bool zone_database_name(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  int parts = 1;
  bool part_start = true;
  for (char c : name) {
    if (c == '/') {
      if (part_start || ++parts > 3) return false;
      part_start = true;
      continue;
    }
    bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    bool other = (c >= '0' && c <= '9') || c == '_' || c == '+' || c == '-';
    if (part_start && !letter) return false;
    if (!letter && !other) return false;
    part_start = false;
  }
  return !part_start;
}

// The same fields in a year whose offsets the library may work out.
icaltimetype offset_year(icaltimetype t) {
  t.zone = nullptr;
  t.year = std::clamp(t.year, kFirstOffsetYear, kLastOffsetYear);
  if (t.month == 2 && t.day == 29 && !icaltime_is_leap_year(t.year)) t.day = 28;
  return t;
}

}  // namespace

IcalZones::IcalZones(std::string_view text, const std::vector<IcalSpan>& spans)
    : holder_(icalcomponent_new(ICAL_VCALENDAR_COMPONENT)) {
  std::size_t read = 0;
  for (const IcalSpan& span : spans) {
    if (span.kind != IcalKind::timezone) continue;
    if (++read > kMaxZones * 2) break;
    IcalChunk chunk = ical_component_text(text, span);
    icalcomponent* vtz = icalparser_parse_string(chunk.text.c_str());
    if (vtz && usable_timezone(vtz)) {
      icalcomponent_add_component(holder_, vtz);
    } else if (vtz) {
      icalcomponent_free(vtz);
    }
  }
}

IcalZones::~IcalZones() { icalcomponent_free(holder_); }

IcalZone IcalZones::find(const char* tzid) {
  if (!tzid) return {};
  auto known = found_.find(std::string_view(tzid));
  if (known != found_.end()) return known->second;
  // Each name not seen before costs a look into the zone database's folder.
  IcalZone zone;
  if (found_.size() >= kMaxNames) return zone;
  if (named_ < kMaxZones) {
    icaltimezone* tz = icalcomponent_get_timezone(holder_, tzid);
    if (!tz && zone_database_name(tzid)) tz = icaltimezone_get_builtin_timezone(tzid);
    if (tz) {
      zone = {IcalZone::Kind::named, tz};
      ++named_;
    }
  }
  found_.emplace(tzid, zone);
  return zone;
}

chr::local_seconds ical_wall_seconds(const icaltimetype& wall) {
  chr::local_days day{chr::year(wall.year) / chr::month(static_cast<unsigned>(wall.month)) /
                      chr::day(static_cast<unsigned>(wall.day))};
  if (wall.is_date) return chr::local_seconds(day);
  return day + chr::hours(wall.hour) + chr::minutes(wall.minute) + chr::seconds(wall.second);
}

icaltimetype ical_wall_fields(chr::local_seconds wall, bool date) {
  auto day = chr::floor<chr::days>(wall);
  chr::year_month_day ymd(day);
  chr::hh_mm_ss hms(wall - day);
  icaltimetype out = icaltime_null_time();
  out.year = static_cast<int>(ymd.year());
  out.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  out.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  out.is_date = date ? 1 : 0;
  if (!date) {
    out.hour = static_cast<int>(hms.hours().count());
    out.minute = static_cast<int>(hms.minutes().count());
    out.second = static_cast<int>(hms.seconds().count());
  }
  return out;
}

namespace {

// The zone's offset from UTC at a moment.
chr::seconds offset_at(icaltimezone* tz, chr::sys_seconds utc) {
  icaltimetype asked = offset_year(ical_wall_fields(chr::local_seconds(utc.time_since_epoch()), false));
  int daylight = 0;
  return chr::seconds(icaltimezone_get_utc_offset_of_utc_time(tz, &asked, &daylight));
}

// The moment a wall clock of the zone names, as RFC 5545 (3.3.5) reads it: a time the clock
// shows twice (the hour repeated when daylight saving time ends) is its first showing; a time
// it skips (the hour lost when it begins) is read with the offset before the gap, so that it
// falls as far after the gap as it was written into it. The library reads both an hour off.
chr::sys_seconds zone_moment(icaltimezone* tz, chr::local_seconds wall) {
  const chr::sys_seconds written(wall.time_since_epoch());
  // A zone changes its offset at most once in three days; offsets stay within a day.
  const chr::seconds before = offset_at(tz, written - chr::hours(36));
  const chr::seconds after = offset_at(tz, written + chr::hours(36));
  const chr::sys_seconds by_before = written - before;
  if (before == after) return by_before;
  const chr::sys_seconds by_after = written - after;
  const bool before_holds = offset_at(tz, by_before) == before;
  const bool after_holds = offset_at(tz, by_after) == after;
  if (before_holds && after_holds) return std::min(by_before, by_after);
  if (after_holds) return by_after;
  return by_before;  // shown before the change, or skipped by it
}

}  // namespace

chr::local_seconds ical_local_time(const icaltimetype& wall, const IcalZone& zone) {
  const chr::local_seconds written = ical_wall_seconds(wall);
  if (wall.is_date || zone.kind == IcalZone::Kind::floating) return written;
  chr::sys_seconds utc(written.time_since_epoch());
  if (zone.kind == IcalZone::Kind::named) utc = zone_moment(zone.tz, written);
  return chr::local_seconds((utc + platform::utc_offset(utc)).time_since_epoch());
}

chr::local_seconds ical_zone_wall(chr::sys_seconds utc, const IcalZone& zone) {
  chr::local_seconds written(utc.time_since_epoch());
  switch (zone.kind) {
    case IcalZone::Kind::utc: return written;
    case IcalZone::Kind::floating: return written + platform::utc_offset(utc);
    case IcalZone::Kind::named: break;
  }
  icaltimetype asked = offset_year(ical_wall_fields(written, false));
  int daylight = 0;
  return written + chr::seconds(icaltimezone_get_utc_offset_of_utc_time(zone.tz, &asked, &daylight));
}

}  // namespace vellumar::school
