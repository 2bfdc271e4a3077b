#include "core/school/ical_components.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "core/workspace/ascii_text.h"

namespace vellumar::school {

namespace {

// Longer than any marker line or property name this reader looks for.
constexpr std::size_t kHeadBytes = 24;

struct Marker {
  std::string_view line;
  bool begins;
  IcalKind kind;
};
constexpr Marker kMarkers[] = {
    {"BEGIN:VEVENT", true, IcalKind::event},
    {"BEGIN:VTIMEZONE", true, IcalKind::timezone},
    {"END:VEVENT", false, IcalKind::event},
    {"END:VTIMEZONE", false, IcalKind::timezone},
};

bool ascii_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// What the start of one logical line (folded pieces joined) says: its first bytes upper-cased,
// and its property name as the library reads it (the bytes before the first ";" or ":", white
// space at its end dropped), upper-cased; a name longer than kHeadBytes is none.
struct Head {
  std::array<char, kHeadBytes> bytes;
  std::size_t size = 0;
  bool cut = false;
  std::array<char, kHeadBytes> name_bytes;
  std::size_t name_size = 0;
  std::size_t spaces = 0;  // white space after the name so far, kept only if more name follows
  bool name_done = false;
  bool name_long = false;

  void add(std::string_view piece) {
    for (char c : piece) {
      if (size < kHeadBytes) bytes[size++] = workspace::ascii_upper(c);
      else cut = true;
      if (name_done) {
        if (cut) return;  // nothing more to learn from this line
        continue;
      }
      if (c == ';' || c == ':') {
        name_done = true;
      } else if (ascii_space(c)) {
        ++spaces;
      } else if (!name_long) {
        if (name_size + spaces + 1 > kHeadBytes) {
          name_long = true;
        } else {
          std::fill_n(name_bytes.begin() + name_size, spaces, ' ');
          name_size += spaces;
          name_bytes[name_size++] = workspace::ascii_upper(c);
        }
        spaces = 0;
      }
    }
  }
  std::string_view text() const { return {bytes.data(), size}; }
  // Empty when the line has no ";" or ":" or its name is too long to be one looked for.
  std::string_view name() const {
    if (!name_done || name_long) return {};
    return {name_bytes.data(), name_size};
  }
};

// One logical line: a physical line and the lines folded onto it.
struct LogicalLine {
  std::size_t begin;   // of its first byte in the text
  std::size_t end;     // after its last line feed
  std::size_t length;  // unfolded, without line ends
  Head head;
};

// A physical line's content: without its line feed and the carriage returns before it, and for
// a folded piece without the space or tab that folds it.
std::string_view piece_content(std::string_view piece, bool folded) {
  if (piece.ends_with('\n')) piece.remove_suffix(1);
  while (piece.ends_with('\r')) piece.remove_suffix(1);
  if (folded && !piece.empty()) piece.remove_prefix(1);
  return piece;
}

template <class Visit>
void each_logical_line(std::string_view text, Visit&& visit) {
  for (std::size_t pos = 0; pos < text.size();) {
    LogicalLine line{pos, pos, 0, {}};
    std::size_t at = pos;
    bool folded = false;
    do {
      std::size_t eol = text.find('\n', at);
      std::size_t next = eol == std::string_view::npos ? text.size() : eol + 1;
      std::string_view content = piece_content(text.substr(at, next - at), folded);
      line.length += content.size();
      line.head.add(content);
      folded = true;
      at = next;
    } while (at < text.size() && (text[at] == ' ' || text[at] == '\t'));
    line.end = at;
    visit(line);
    pos = at;
  }
}

std::string unfold(std::string_view raw) {
  std::string out;
  bool folded = false;
  for (std::size_t at = 0; at < raw.size();) {
    std::size_t eol = raw.find('\n', at);
    std::size_t next = eol == std::string_view::npos ? raw.size() : eol + 1;
    out.append(piece_content(raw.substr(at, next - at), folded));
    folded = true;
    at = next;
  }
  return out;
}

constexpr std::size_t kMaxWeekdayCodes = 64;

std::string upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = workspace::ascii_upper(c);
  return out;
}

// Where the value of an unfolded line begins: after its first ":" outside a quoted parameter.
std::size_t value_start(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) return i + 1;
  }
  return std::string_view::npos;
}

// A rule line with its weekday codes given once each; none when too many remain.
std::optional<std::string> screened_rule(std::string_view line) {
  // Rule lines carry no quoted parameters that matter; the value follows the first ":".
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return std::string(line);
  std::string out(line.substr(0, colon + 1));
  std::string_view value = line.substr(colon + 1);
  bool first_part = true;
  for (std::size_t pos = 0; pos <= value.size();) {
    std::size_t semi = std::min(value.find(';', pos), value.size());
    std::string_view part = value.substr(pos, semi - pos);
    if (!first_part) out += ';';
    first_part = false;
    std::size_t eq = part.find('=');
    if (eq != std::string_view::npos && upper(part.substr(0, eq)) == "BYDAY") {
      out.append(part.substr(0, eq + 1));
      std::set<std::string> seen;
      std::string_view codes = part.substr(eq + 1);
      for (std::size_t at = 0; at <= codes.size();) {
        std::size_t comma = std::min(codes.find(',', at), codes.size());
        std::string_view code = codes.substr(at, comma - at);
        if (seen.insert(upper(code)).second) {
          if (seen.size() > kMaxWeekdayCodes) return std::nullopt;
          if (seen.size() > 1) out += ',';
          out.append(code);
        }
        at = comma + 1;
      }
    } else {
      out.append(part);
    }
    pos = semi + 1;
  }
  return out;
}

// A date list too long for one line, as several lines of the same name and parameters.
void split_dates(std::string_view line, std::string& out, std::size_t& longest) {
  const std::size_t start = value_start(line);
  if (start == std::string_view::npos || start >= kIcalMaxLine) return;
  const std::string_view head = line.substr(0, start);
  std::string_view values = line.substr(start);
  std::string row;
  auto flush = [&] {
    if (row.size() <= head.size()) return;
    longest = std::max(longest, row.size());
    out.append(row).append("\r\n");
    row.clear();
  };
  for (std::size_t at = 0; at <= values.size();) {
    std::size_t comma = std::min(values.find(',', at), values.size());
    std::string_view one = values.substr(at, comma - at);
    at = comma + 1;
    if (one.empty() || head.size() + one.size() > kIcalMaxLine) continue;
    if (!row.empty() && row.size() + 1 + one.size() > kIcalMaxLine) flush();
    if (row.empty()) row = head;
    else row += ',';
    row.append(one);
  }
  flush();
}

// A title too long for one line keeps its beginning and says so with an ellipsis: cut where a
// character begins, and never between a backslash and the letter it escapes.
void cut_title(std::string_view line, std::string& out, std::size_t& longest) {
  constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
  const std::size_t start = value_start(line);
  if (start == std::string_view::npos || start + kEllipsis.size() >= kIcalMaxLine) return;
  std::size_t cut = kIcalMaxLine - kEllipsis.size();
  while (cut > start && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  std::size_t backslashes = 0;
  while (cut - backslashes > start && line[cut - backslashes - 1] == '\\') ++backslashes;
  cut -= backslashes % 2;
  longest = std::max(longest, cut + kEllipsis.size());
  out.append(line.substr(0, cut)).append(kEllipsis).append("\r\n");
}

}  // namespace

IcalChunk ical_component_text(std::string_view text, const IcalSpan& span) {
  const std::string_view chunk = text.substr(span.begin, span.end - span.begin);
  IcalChunk out;
  out.text.reserve(chunk.size());
  each_logical_line(chunk, [&](const LogicalLine& line) {
    const std::string_view raw = chunk.substr(line.begin, line.end - line.begin);
    const std::string_view name = line.head.name();
    const bool rule = name == "RRULE" || name == "EXRULE";
    if (line.length <= kIcalMaxLine && !rule) {
      out.longest_line = std::max(out.longest_line, line.length);
      out.text.append(raw);
      return;
    }
    const std::string whole = unfold(raw);
    if (line.length > kIcalMaxLine) {
      if (name == "BEGIN" || name == "END") {
        // The library opens and closes a level on these whatever they name.
        out.text.append(name).append(":X-CUT\r\n");
      } else if (name == "EXDATE" || name == "RDATE") {
        split_dates(whole, out.text, out.longest_line);
      } else if (name == "SUMMARY") {
        cut_title(whole, out.text, out.longest_line);
      }
      return;
    }
    if (auto screened = screened_rule(whole)) {
      out.longest_line = std::max(out.longest_line, screened->size());
      out.text.append(*screened).append("\r\n");
    }
  });
  return out;
}

std::vector<IcalSpan> ical_component_spans(std::string_view text) {
  std::vector<IcalSpan> spans;
  IcalSpan open{IcalKind::event, 0, 0};
  bool is_open = false;
  int level = 0;  // as the library counts inside the open component: BEGIN +1, END -1, never below 0
  each_logical_line(text, [&](const LogicalLine& line) {
    if (!line.head.cut) {
      for (const Marker& m : kMarkers) {
        if (line.head.text() != m.line) continue;
        if (m.begins) {
          open = {m.kind, line.begin, line.end};
          is_open = true;
          level = 1;
          return;
        }
        if (is_open && open.kind == m.kind) {
          open.end = line.end;
          spans.push_back(open);
          is_open = false;
          return;
        }
      }
    }
    if (!is_open) return;
    const std::string_view name = line.head.name();
    if (name == "BEGIN") {
      open.depth = std::max(open.depth, ++level);
    } else if (name == "END") {
      level = std::max(level - 1, 0);
    } else if (name == "RECURRENCE-ID") {
      open.recurrence_id = true;
    } else if (name == "RRULE") {
      open.rule = true;
    }
  });
  return spans;
}

}  // namespace vellumar::school
