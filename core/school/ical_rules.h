#pragma once
// Recurrence forms that the iCalendar library expands otherwise than RFC 5545 says, expanded
// here instead: weekly rules with BYSETPOS (the library ignores it), weekly rules with an
// interval above one whose weeks start on a day other than Monday or Sunday (the library
// groups their weeks wrongly), and yearly rules with BYMONTHDAY but no BYMONTH (the library
// keeps to the start's month; the days belong to every month). Internal to the iCal reader.
#include <chrono>
#include <cstdint>
#include <functional>

#include <libical/ical.h>

namespace vellumar::school {

// The rule is one of the forms above, and none of its other parts is beyond this expansion.
bool ical_own_rule(const icalrecurrencetype& rule);

struct IcalRuleWalk {
  std::chrono::local_seconds first;  // the start, as a wall clock of its zone
  bool date = false;                 // an all-day start: the rule's times of day do not apply
  // No instance before this is wanted: without COUNT the walk may begin just before it.
  std::chrono::local_seconds wanted_from;
  std::chrono::local_seconds last;   // no instance after this (the window's end or UNTIL)
  int count = 0;                     // 0: no COUNT; the start counts as the first
  std::int64_t budget = 0;           // the steps this rule may take
};

struct IcalRuleWalked {
  std::int64_t steps = 0;
  bool cut = false;  // the budget ran out before the rule did
};

// Gives every instance after the start, in time order, to `add`; a step is one interval of the
// rule (a week, a year) and one for each instance it holds.
IcalRuleWalked ical_own_expand(const icalrecurrencetype& rule, const IcalRuleWalk& walk,
                               const std::function<void(std::chrono::local_seconds)>& add);

}  // namespace vellumar::school
