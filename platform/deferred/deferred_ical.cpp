// The iCalendar library (and the Unicode library under it), opened when the first feed is read.
// Without it nothing parses, and the error text is the loader's reason.
#include <libical/ical.h>

#include "platform/deferred/deferred_library.h"

namespace {
constinit vellumar::platform::DeferredLibrary libical("libical.so.3");

icalrecurrencetype no_rule() {
  icalrecurrencetype rule{};
  rule.freq = ICAL_NO_RECURRENCE;
  return rule;
}
}  // namespace

VELLUMAR_DEFERRED_VOID(libical, icalerror_set_errors_are_fatal, (int fatal), (fatal))
VELLUMAR_DEFERRED(libical, libical.unavailable_text(), const char*, icalerror_strerror, (icalerrorenum e), (e))
VELLUMAR_DEFERRED(libical, nullptr, icalcomponent*, icalparser_parse_string, (const char* str), (str))
VELLUMAR_DEFERRED(libical, nullptr, icalcomponent*, icalcomponent_new, (icalcomponent_kind kind), (kind))
VELLUMAR_DEFERRED_VOID(libical, icalcomponent_free, (icalcomponent * c), (c))
VELLUMAR_DEFERRED_VOID(libical, icalcomponent_add_component, (icalcomponent * parent, icalcomponent* child),
                       (parent, child))
VELLUMAR_DEFERRED(libical, ICAL_NO_COMPONENT, icalcomponent_kind, icalcomponent_isa, (const icalcomponent* c), (c))
VELLUMAR_DEFERRED(libical, nullptr, icalcomponent*, icalcomponent_get_first_component,
                  (icalcomponent * c, icalcomponent_kind kind), (c, kind))
VELLUMAR_DEFERRED(libical, nullptr, icalcomponent*, icalcomponent_get_next_component,
                  (icalcomponent * c, icalcomponent_kind kind), (c, kind))
VELLUMAR_DEFERRED(libical, nullptr, icalproperty*, icalcomponent_get_first_property,
                  (icalcomponent * c, icalproperty_kind kind), (c, kind))
VELLUMAR_DEFERRED(libical, nullptr, icalproperty*, icalcomponent_get_next_property,
                  (icalcomponent * c, icalproperty_kind kind), (c, kind))
VELLUMAR_DEFERRED(libical, ICAL_STATUS_NONE, icalproperty_status, icalcomponent_get_status, (icalcomponent * c),
                  (c))
VELLUMAR_DEFERRED(libical, nullptr, const char*, icalcomponent_get_summary, (icalcomponent * c), (c))
VELLUMAR_DEFERRED(libical, nullptr, const char*, icalcomponent_get_uid, (icalcomponent * c), (c))
VELLUMAR_DEFERRED(libical, nullptr, icaltimezone*, icalcomponent_get_timezone, (icalcomponent * c, const char* tzid),
                  (c, tzid))
VELLUMAR_DEFERRED(libical, nullptr, icalparameter*, icalproperty_get_first_parameter,
                  (icalproperty * p, icalparameter_kind kind), (p, kind))
VELLUMAR_DEFERRED(libical, nullptr, const char*, icalparameter_get_tzid, (const icalparameter* p), (p))
VELLUMAR_DEFERRED(libical, nullptr, const char*, icalproperty_get_tzid, (const icalproperty* p), (p))
VELLUMAR_DEFERRED(libical, icaltimetype{}, icaltimetype, icalproperty_get_dtstart, (const icalproperty* p), (p))
VELLUMAR_DEFERRED(libical, icaltimetype{}, icaltimetype, icalproperty_get_dtend, (const icalproperty* p), (p))
VELLUMAR_DEFERRED(libical, icaltimetype{}, icaltimetype, icalproperty_get_exdate, (const icalproperty* p), (p))
VELLUMAR_DEFERRED(libical, icaltimetype{}, icaltimetype, icalproperty_get_recurrenceid, (const icalproperty* p),
                  (p))
VELLUMAR_DEFERRED(libical, icaldatetimeperiodtype{}, icaldatetimeperiodtype, icalproperty_get_rdate,
                  (const icalproperty* p), (p))
VELLUMAR_DEFERRED(libical, icaldurationtype{}, icaldurationtype, icalproperty_get_duration, (const icalproperty* p),
                  (p))
VELLUMAR_DEFERRED(libical, no_rule(), icalrecurrencetype, icalproperty_get_rrule, (const icalproperty* p), (p))
VELLUMAR_DEFERRED(libical, 0, int, icaldurationtype_as_int, (icaldurationtype d), (d))
VELLUMAR_DEFERRED(libical, 1, int, icaldurationtype_is_bad_duration, (icaldurationtype d), (d))
VELLUMAR_DEFERRED(libical, nullptr, icalrecur_iterator*, icalrecur_iterator_new,
                  (icalrecurrencetype rule, icaltimetype start), (rule, start))
VELLUMAR_DEFERRED(libical, 0, int, icalrecur_iterator_set_start, (icalrecur_iterator * it, icaltimetype start),
                  (it, start))
VELLUMAR_DEFERRED(libical, icaltimetype{}, icaltimetype, icalrecur_iterator_next, (icalrecur_iterator * it), (it))
VELLUMAR_DEFERRED_VOID(libical, icalrecur_iterator_free, (icalrecur_iterator * it), (it))
VELLUMAR_DEFERRED(libical, icaltimetype{}, icaltimetype, icaltime_null_time, (), ())
VELLUMAR_DEFERRED(libical, 1, int, icaltime_is_null_time, (const icaltimetype t), (t))
VELLUMAR_DEFERRED(libical, 0, int, icaltime_is_utc, (const icaltimetype t), (t))
VELLUMAR_DEFERRED(libical, 0, int, icaltime_is_leap_year, (const int year), (year))
VELLUMAR_DEFERRED(libical, nullptr, icaltimezone*, icaltimezone_get_builtin_timezone, (const char* location),
                  (location))
VELLUMAR_DEFERRED(libical, nullptr, icaltimezone*, icaltimezone_get_utc_timezone, (), ())
VELLUMAR_DEFERRED(libical, 0, int, icaltimezone_get_utc_offset,
                  (icaltimezone * zone, icaltimetype * tt, int* is_daylight), (zone, tt, is_daylight))
VELLUMAR_DEFERRED(libical, 0, int, icaltimezone_get_utc_offset_of_utc_time,
                  (icaltimezone * zone, icaltimetype * tt, int* is_daylight), (zone, tt, is_daylight))
VELLUMAR_DEFERRED(libical, ICAL_NO_WEEKDAY, icalrecurrencetype_weekday, icalrecurrencetype_day_day_of_week,
                  (short day), (day))
VELLUMAR_DEFERRED(libical, 0, int, icalrecurrencetype_day_position, (short day), (day))
VELLUMAR_DEFERRED(libical, 0, int, icalrecurrencetype_month_month, (short month), (month))
