// Fuzz target: Korean-written dates read out of free text, and the board's date checks built on
// them. Every date found is "YYYY-MM-DD" naming a day that exists, and the days of ranges are
// bounded whatever the text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/board/board_action.h"
#include "core/board/date_text.h"
#include "core/board/korean_dates.h"

using namespace vellumar::board;
namespace chr = std::chrono;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool digits(std::string_view s) {
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return !s.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  for (auto reference : {chr::year_month_day{chr::year{2026}, chr::March, chr::day{2}},
                         chr::year_month_day{chr::year{2027}, chr::January, chr::day{31}}}) {
    const std::vector<std::string> dates = extract_dates(text, reference);
    const std::vector<std::string> days = extract_days(text, reference);
    check(days.size() <= dates.size() + 3660);
    std::vector<std::string> all = dates;
    all.insert(all.end(), days.begin(), days.end());
    for (const std::string& d : all) {
      check(d.size() == 10 && d[4] == '-' && d[7] == '-');
      check(digits(d.substr(0, 4)) && digits(d.substr(5, 2)) && digits(d.substr(8, 2)));
      const int month = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
      check(chr::year_month_day{chr::year{std::stoi(d.substr(0, 4))}, chr::month(static_cast<unsigned>(month)),
                                chr::day(static_cast<unsigned>(day))}
                .ok());
    }
    // A date the board keeps: as given when it names a real day, else the first one read.
    if (auto checked = check_board_date(text, reference); checked && *checked)
      check((*checked)->size() == 10 && (*checked)->at(4) == '-' && (*checked)->at(7) == '-');
  }
  if (auto ymd = parse_ymd(text)) {
    check(ymd->ok());
    (void)date_add_days(text, 400);
  }
  (void)normalize_board_time(text);
  return 0;
}
