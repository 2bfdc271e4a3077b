#pragma once
// Reads an iCal feed's text into the flat list of events the calendar views show: the VEVENT
// components' start, end, title, status, recurrence rule, exception dates and overrides, with
// recurring events expanded inside a window around the given local time (45 days back, 400
// ahead). Times are local clock times as written; only UTC values are converted.
#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

#include "core/school/calendar_cache.h"

namespace vellumar::school {

// A DATE (all-day, at 00:00:00) or DATE-TIME value as local time, whole seconds.
struct IcalTime {
  std::chrono::local_seconds at;
  bool all_day = false;
  bool operator==(const IcalTime&) const = default;
};

// Never fails: what does not read is left out; an empty or foreign text gives no events.
std::vector<Event> ical_parse(std::string_view text, std::string_view calendar,
                              std::chrono::local_seconds now);

// A property value with its parameter text (between the name's first ";" and the ":").
std::optional<IcalTime> ical_datetime(std::string_view value, std::string_view params);

// The weekday numbers (0 = SU .. 6 = SA) of a BYDAY value, in its order; only the last two
// characters of each piece count, unknown codes are skipped.
std::vector<int> ical_weekday(std::string_view byday);

}  // namespace vellumar::school
