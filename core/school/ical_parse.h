#pragma once
// Reads an iCal feed's text (RFC 5545) into the flat list of events the calendar views show,
// through the iCalendar library: each VEVENT's start, end or duration, title and status, and its
// recurrence (RRULE, RDATE, EXDATE, instances moved or cancelled by RECURRENCE-ID), expanded
// inside a window around the given local time (45 days back, 400 ahead). A time in a zone or in
// UTC is shown in the teacher's local time; a time without a zone is local as written.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/school/calendar_cache.h"

namespace vellumar::school {

// What reading one feed cost, for the bounds to be seen.
struct IcalWork {
  std::size_t longest_line = 0;  // of the lines the library was given, unfolded
  std::int64_t rule_steps = 0;   // recurrence steps of all rules
  std::int64_t most_rule_steps = 0;  // of the costliest single rule
};

struct IcalRead {
  std::vector<Event> events;
  // The feed held over 100,000 events: those inside the window come first, those outside fill
  // the room left.
  bool cut = false;
  // The events whose recurrence was expanded only as far as one rule's work allows (a rule by
  // the second or minute, or one that never matches), each once, in feed order.
  std::vector<std::string> cut_rules;
  // Set when nothing is read: the iCalendar library could not be opened, or the feed is damaged
  // past reading (components nested deeper than any calendar's). The feed is then failed, not
  // empty.
  std::string unreadable;
  IcalWork work;
};

// What a reply says of a feed with more events than are kept.
inline constexpr std::string_view kIcalCutNote = "일정이 너무 많아 일부만 읽었습니다";

// The note for a feed read only in part, naming what was cut; none when nothing was.
std::optional<std::string> ical_cut_note(const IcalRead& read);

// Never fails on the text: what does not read is left out; an empty or foreign text gives no
// events.
IcalRead ical_parse(std::string_view text, std::string_view calendar, std::chrono::local_seconds now);

}  // namespace vellumar::school
