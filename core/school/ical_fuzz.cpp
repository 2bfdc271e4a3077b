// Fuzz target: the iCalendar reader with its recurrence expansion. Every event it gives starts
// with a date or date-time text, names the calendar it was read for, and no feed gives more than
// the cap; the library never gets a line past the bound, no rule walks past its own budget, and
// a feed found damaged gives nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "core/school/ical_components.h"
#include "core/school/ical_parse.h"

using namespace vellumar::school;
namespace chr = std::chrono;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto now = chr::local_days{chr::year{2026} / chr::March / 2} + chr::hours{9};
  const IcalRead read = ical_parse(text, "학교", chr::time_point_cast<chr::seconds>(now));
  check(read.events.size() <= 100'000);
  check(read.work.longest_line <= kIcalMaxLine);
  check(read.work.most_rule_steps <= 3 * 20'000);  // an event's rules stop once one has walked its 20,000
  check(read.unreadable.empty() || (read.events.empty() && read.cut_rules.empty()));
  if (auto note = ical_cut_note(read)) check(read.cut || !read.cut_rules.empty());
  for (const Event& e : read.events) {
    check(e.calendar == "학교");
    // Ten digits of a year are far more than any: years past 9999 come from local time only.
    check(e.start.size() >= (e.all_day ? 10u : 16u) && e.start.size() <= (e.all_day ? 11u : 17u));
    check(e.all_day != e.end.has_value());
  }
  return 0;
}
