#include "core/school/ical_export.h"

#include <algorithm>

namespace vellumar::school {

namespace chr = std::chrono;

namespace {

constexpr std::size_t kMaxOctets = 75;

chr::year_month_day next_day(chr::year_month_day d) {
  return chr::year_month_day(chr::sys_days(d) + chr::days(1));
}

// The octets of the UTF-8 character that starts with `lead`; a stray byte counts as one.
std::size_t utf8_width(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::vector<AcademicSpan> academic_spans(const DayList& days) {
  DayList sorted = days;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second < b.second : a.first < b.first;
  });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  std::vector<AcademicSpan> spans;
  for (const auto& [date, name] : sorted) {
    if (!spans.empty() && spans.back().name == name && spans.back().end == date) {
      spans.back().end = next_day(date);
    } else {
      spans.push_back({date, next_day(date), name});
    }
  }
  std::sort(spans.begin(), spans.end(), [](const AcademicSpan& a, const AcademicSpan& b) {
    return a.start != b.start ? a.start < b.start : a.name < b.name;
  });
  return spans;
}

std::string ics_escape_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case ';': out += "\\;"; break;
      case ',': out += "\\,"; break;
      case '\n': out += "\\n"; break;
      case '\r': break;
      default: out += c;
    }
  }
  return out;
}

std::string ics_fold_line(std::string_view line) {
  std::string out;
  std::size_t count = 0;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t n = std::min(utf8_width(static_cast<unsigned char>(line[i])), line.size() - i);
    // A broken sequence is cut at its first stray byte, so no character is split.
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(line[i + k]) & 0xC0) != 0x80) n = k;
    if (count + n > kMaxOctets) {
      out += "\r\n ";
      count = 1;
    }
    out.append(line.substr(i, n));
    count += n;
    i += n;
  }
  out += "\r\n";
  return out;
}

}  // namespace vellumar::school
