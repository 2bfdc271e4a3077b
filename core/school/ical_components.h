#pragma once
// Finds the VEVENT and VTIMEZONE components of a feed's text without parsing them, so that
// each can be handed to the iCalendar library on its own: a feed is read one component at a
// time, never held whole as a parsed tree. Every property name is matched on the unfolded line.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vellumar::school {

enum class IcalKind { event, timezone };

// One component: the text from its BEGIN line through its END line, ends included.
struct IcalSpan {
  IcalKind kind;
  std::size_t begin;
  std::size_t end;
  // How deep components nest inside it as the library would build them (every BEGIN line one
  // level down, every END line one up), the component itself being 1.
  int depth = 1;
  // One of its lines is a RECURRENCE-ID, or an RRULE.
  bool recurrence_id = false;
  bool rule = false;
  bool operator==(const IcalSpan&) const = default;
};

// Components nested deeper than this are damage, not a calendar: the kinds a calendar holds
// go two or three levels down (an event's alarm, a zone's observance). The library frees its
// tree recursively, so a deep one would overflow the stack.
inline constexpr int kIcalMaxDepth = 8;

// The longest line, unfolded, that the library is given: its line reader costs time that
// grows with the square of a line's length.
inline constexpr std::size_t kIcalMaxLine = 4096;

// In text order. BEGIN and END lines are matched ignoring letter case and folding; a component
// still open when the next one begins, or when the text ends, is left out, so that one
// truncated event cannot swallow the rest of the feed. Linear in the text's length.
std::vector<IcalSpan> ical_component_spans(std::string_view text);

// One component's text as the library is to read it, every line within kIcalMaxLine: a longer
// EXDATE or RDATE is split into lines of fewer dates, a longer SUMMARY keeps its beginning and
// ends in "…", a longer BEGIN or END line keeps its place with a short name, and any other
// longer line (a description, an attachment) is left out. The library also reads a BYDAY list in time that
// grows with the square of its length, so in RRULE and EXRULE lines a weekday code given again
// is dropped, and a rule that still names more than 64 is left out.
struct IcalChunk {
  std::string text;
  std::size_t longest_line = 0;  // unfolded, as given to the library
};
IcalChunk ical_component_text(std::string_view text, const IcalSpan& span);

}  // namespace vellumar::school
