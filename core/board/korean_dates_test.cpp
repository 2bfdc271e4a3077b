#include "core/board/korean_dates.h"

#include <random>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace vellumar::board {
namespace {
using namespace std::chrono;
using ::testing::ElementsAreArray;

struct DateCase {
  const char* text;
  year_month_day reference;
  std::vector<std::string> dates;
};
constexpr year_month_day dec2026 = 2026y / December / 10d;

template <std::size_t N>
void expect_dates(const DateCase (&cases)[N]) {
  for (const DateCase& c : cases)
    EXPECT_THAT(extract_dates(c.text, c.reference), ElementsAreArray(c.dates)) << c.text;
}

TEST(KoreanDates, ReadsWithinTheSchoolYear) {
  const DateCase cases[] = {
      {"2. 15.", dec2026, {"2027-02-15"}},
      {"3. 2.", dec2026, {"2026-03-02"}},
      {"1. 5.", dec2026, {"2027-01-05"}},
      {"1. 5.", 2027y / February / 1d, {"2027-01-05"}},
      {"1. 5.", 2027y / March / 1d, {"2028-01-05"}},
      {"3. 2.(월)·4.(수)", dec2026, {"2026-03-02", "2026-03-04"}},
      {"7. 21.(월) ~ 8. 29.(금)", dec2026, {"2026-07-21", "2026-08-29"}},
      {"12. 24.(수) ~ 26.(금)", dec2026, {"2026-12-24", "2026-12-26"}},
      {"2026. 11. 3.", 2030y / May / 1d, {"2026-11-03"}},
      {"13. 1.", dec2026, {}},
      {"**3. 9.** 까지", dec2026, {"2026-03-09"}},
      {"3.\u30009.", dec2026, {"2026-03-09"}},  // an ideographic space between month and day
      {"3. 32. 이나 0. 4.", dec2026, {}},
      {"날짜 없음", dec2026, {}},
      {"3. 9.(월)·11.(수) 와 4. 1.", dec2026, {"2026-03-09", "2026-03-11", "2026-04-01"}},
  };
  expect_dates(cases);
}

// The second date of a pair or range never comes before the first: one written earlier belongs
// to the next month, or the next year; and a date that does not exist is no date.
TEST(KoreanDates, PairsAndRangesAcrossMonthsAndYears) {
  const DateCase cases[] = {
      {"12. 25.(금)·1. 1.(금)", dec2026, {"2026-12-25", "2027-01-01"}},
      {"12. 29.(화) ~ 2.(금)", dec2026, {"2026-12-29", "2027-01-02"}},
      {"12. 29.(화) ~ 1. 2.(토)", dec2026, {"2026-12-29", "2027-01-02"}},
      {"12. 30. ~ 31.", dec2026, {"2026-12-30", "2026-12-31"}},
      {"11. 30.·2.", dec2026, {"2026-11-30", "2026-12-02"}},
      {"3. 30. ~ 4. 2.", dec2026, {"2026-03-30", "2026-04-02"}},
      {"1. 30. ~ 2.", dec2026, {"2027-01-30", "2027-02-02"}},
      // Across the end of the school year in February: March follows in the same year.
      {"2. 27.(금) ~ 3. 2.(월)", dec2026, {"2027-02-27", "2027-03-02"}},
      {"2026. 12. 31. ~ 1. 3.", 2030y / May / 1d, {"2026-12-31", "2027-01-03"}},
      {"2026. 12. 31. ~ 2027. 1. 3.", 2030y / May / 1d, {"2026-12-31", "2027-01-03"}},
      {"8. 17.(월) ~ 2027. 2. 12.(금)", 2026y / March / 2d, {"2026-08-17", "2027-02-12"}},
      {"3. 30. ~ 4. 2", dec2026, {"2026-03-30"}},  // "4. 2" without its stop is no date
      {"2. 30.", dec2026, {}},
      {"4. 31. ~ 5. 2.", dec2026, {"2026-05-02"}},
      {"2. 29.", dec2026, {}},
      {"2. 29.", 2027y / December / 1d, {"2028-02-29"}},
      {"2027. 2. 29.", dec2026, {}},
  };
  expect_dates(cases);
}

// A "·" list gives every date in it. A date with its own month is read as it would be alone
// (by the school year, or in the year the list named), even when it comes before the first;
// only a bare day follows the date before it.
TEST(KoreanDates, EveryDateOfAList) {
  const DateCase cases[] = {
      {"5. 25.(월)·5. 5.(화)", dec2026, {"2026-05-25", "2026-05-05"}},
      {"10. 9.(금)·10. 3.(토)", dec2026, {"2026-10-09", "2026-10-03"}},
      {"2. 16.·3. 2.", dec2026, {"2027-02-16", "2026-03-02"}},
      {"2026. 5. 25.·5. 5.", 2030y / May / 1d, {"2026-05-25", "2026-05-05"}},
      {"5. 25.·2027. 5. 5.·6. 6.", dec2026, {"2026-05-25", "2027-05-05", "2027-06-06"}},
      {"2. 16.·17.·18.", dec2026, {"2027-02-16", "2027-02-17", "2027-02-18"}},
      {"3. 2.(월)·4.(수)·6.(금)", dec2026, {"2026-03-02", "2026-03-04", "2026-03-06"}},
      {"9. 30.·1.·2.", dec2026, {"2026-09-30", "2026-10-01", "2026-10-02"}},
      {"5. 1. ~ 3.·5. 5.", dec2026, {"2026-05-01", "2026-05-03", "2026-05-05"}},
      // A bracket after a date that runs on past a weekday's length joins nothing to it.
      {"3. 2.(월요일 아침 여덟 시 반부터 본관 삼 층 교직원 회의실에서 열리는 학년 회의)·4.", dec2026, {"2026-03-02"}},
  };
  expect_dates(cases);
}

// The days a holiday row takes off: every day of a range, and every listed day; a range longer
// than a year, or one whose start names no day, gives only the ends that do.
TEST(KoreanDates, EveryDayOfARange) {
  const DateCase cases[] = {
      {"12. 24.(목) ~ 26.(토)", dec2026, {"2026-12-24", "2026-12-25", "2026-12-26"}},
      {"12. 30. ~ 1. 2.", dec2026, {"2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02"}},
      {"2. 27. ~ 3. 1.", 2027y / December / 1d, {"2028-02-27", "2028-02-28", "2028-02-29", "2028-03-01"}},
      {"5. 1. ~ 3.·5. 5.", dec2026, {"2026-05-01", "2026-05-02", "2026-05-03", "2026-05-05"}},
      {"2. 16.·17.·18.", dec2026, {"2027-02-16", "2027-02-17", "2027-02-18"}},
      {"4. 31. ~ 5. 2.", dec2026, {"2026-05-02"}},
      {"2026. 1. 1. ~ 2027. 12. 31.", dec2026, {"2026-01-01", "2027-12-31"}},
  };
  for (const DateCase& c : cases)
    EXPECT_THAT(extract_days(c.text, c.reference), ElementsAreArray(c.dates)) << c.text;
  // However many ranges a text holds, it gives some ten years of days at most.
  std::string many;
  for (int i = 0; i < 100; ++i) many += "3. 1. ~ 2. 28. ";
  EXPECT_LE(extract_days(many, dec2026).size(), 3660u + 200u);
}

// Any mix of the notation's pieces: every date found is "YYYY-MM-DD" with month and day in range.
TEST(KoreanDates, RandomNotationPiecesGiveWellFormedDates) {
  const std::vector<std::string> pieces = {"1", "2", "3", "9", "12", "31", "2026", ".", ". ", "~", " ~ ",
                                           "·", "(월)", "(", ")", "**", "\u3000", "가", "-", "\xFF"};
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = random() % 14; n > 0; --n) text += pieces[random() % pieces.size()];
    for (const std::string& d : extract_dates(text, 2026y / March / 2d)) {
      ASSERT_EQ(d.size(), 10u) << text;
      int month = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
      ASSERT_TRUE(month >= 1 && month <= 12 && day >= 1 && day <= 31) << text << " -> " << d;
    }
  }
}

TEST(KoreanDates, SchoolYearStartsInMarch) {
  EXPECT_EQ(school_year(2027y / January / 31d), 2026);
  EXPECT_EQ(school_year(2027y / February / 28d), 2026);
  EXPECT_EQ(school_year(2027y / March / 1d), 2027);
  EXPECT_EQ(school_year(2026y / December / 31d), 2026);
}

}  // namespace
}  // namespace vellumar::board
