#include "core/school/ical_export.h"

#include <gtest/gtest.h>

namespace vellumar::school {
namespace {

namespace chr = std::chrono;

constexpr chr::year_month_day d(int y, unsigned m, unsigned dd) {
  return chr::year(y) / chr::month(m) / chr::day(dd);
}

TEST(AcademicSpans, MergesRunsOfOneName) {
  EXPECT_TRUE(academic_spans({}).empty());
  EXPECT_EQ(academic_spans({{d(2025, 3, 6), "개학식"}, {d(2025, 3, 4), "개학식"}, {d(2025, 3, 5), "개학식"},
                            {d(2025, 3, 5), "개학식"}}),
            (std::vector<AcademicSpan>{{d(2025, 3, 4), d(2025, 3, 7), "개학식"}}));
  EXPECT_EQ(academic_spans({{d(2025, 3, 4), "상담"}, {d(2025, 3, 6), "상담"}}),
            (std::vector<AcademicSpan>{{d(2025, 3, 4), d(2025, 3, 5), "상담"},
                                       {d(2025, 3, 6), d(2025, 3, 7), "상담"}}));
  // Other names on the same days do not break a run; same start orders by name.
  EXPECT_EQ(academic_spans({{d(2025, 2, 28), "나"}, {d(2025, 2, 28), "가"}, {d(2025, 3, 1), "나"}}),
            (std::vector<AcademicSpan>{{d(2025, 2, 28), d(2025, 3, 1), "가"},
                                       {d(2025, 2, 28), d(2025, 3, 2), "나"}}));
}

TEST(IcsEscapeText, EscapesTextValues) {
  EXPECT_EQ(ics_escape_text("a,b;c\\d\r\ne 학교"), "a\\,b\\;c\\\\d\\ne 학교");
  EXPECT_EQ(ics_escape_text(""), "");
}

TEST(IcsFoldLine, FoldsAtSeventyFiveOctets) {
  EXPECT_EQ(ics_fold_line(""), "\r\n");
  std::string a75(75, 'a');
  EXPECT_EQ(ics_fold_line(a75), a75 + "\r\n");
  EXPECT_EQ(ics_fold_line(a75 + "b"), a75 + "\r\n b\r\n");
  std::string ko;
  for (int i = 0; i < 30; ++i) ko += "가";
  std::string first, rest;
  for (int i = 0; i < 25; ++i) first += "가";
  for (int i = 0; i < 5; ++i) rest += "가";
  EXPECT_EQ(ics_fold_line(ko), first + "\r\n " + rest + "\r\n");
  // Continuation lines hold the space and at most 74 more octets.
  std::string long_line(200, 'x');
  std::string folded = ics_fold_line(long_line);
  EXPECT_EQ(folded, std::string(75, 'x') + "\r\n " + std::string(74, 'x') + "\r\n " +
                        std::string(51, 'x') + "\r\n");
}

}  // namespace
}  // namespace vellumar::school
