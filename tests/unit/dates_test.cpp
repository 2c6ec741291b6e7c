// The date rules against the standard library's civil calendar, and the
// steps at the ends of the range.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "platform/clock.h"
#include "schedule/dates.h"

namespace {

namespace chr = std::chrono;

// Walks the whole supported range month by month and takes the expected values from std::chrono,
// so no table of month lengths or weekdays has to be kept here.
TEST(Dates, EveryMonthAgreesWithTheCivilCalendar) {
  for (int year = kFirstYear; year <= kLastYear; ++year) {
    for (int month = 1; month <= 12; ++month) {
      SCOPED_TRACE(testing::Message() << year << "-" << month);
      const chr::year_month ym{chr::year{year}, chr::month{static_cast<unsigned>(month)}};
      const chr::year_month_day_last last{ym.year(), chr::month_day_last{ym.month()}};
      const int days = static_cast<int>(static_cast<unsigned>(last.day()));
      // The weekday of the 1st, reached through sys_days. c_encoding counts from 0 for Sunday to 6
      // for Saturday, and firstWeekday and weekdayOf must use the same numbers.
      const chr::weekday first{chr::sys_days{ym / 1}};

      // -1 is neither of the two valid answers, so a firstWeekday that left the flag unwritten
      // would fail below.
      int leap = -1;
      EXPECT_EQ(firstWeekday(year, month, &leap), static_cast<int>(first.c_encoding()));
      EXPECT_EQ(leap, ym.year().is_leap() ? 1 : 0);
      EXPECT_EQ(isLeapYear(year), ym.year().is_leap() ? 1 : 0);
      EXPECT_EQ(monthLength(year, month), days);
      EXPECT_EQ(weekdayOf(year, month, days),
                static_cast<int>(chr::weekday{chr::sys_days{last}}.c_encoding()));
      EXPECT_TRUE(isValidDate(year, month, days));
      EXPECT_FALSE(isValidDate(year, month, days + 1));

      // One day forward from the month's last day is the civil calendar's
      // next day, and one day back from there returns.
      Date date{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(days)};
      // 31 December of the last year has no next day in the range. The step must be refused, and
      // the checks below, which need the stepped date, are skipped.
      if (year == kLastYear && month == 12) {
        EXPECT_EQ(stepDays(&date, 1), -1);
        continue;
      }
      ASSERT_EQ(stepDays(&date, 1), 0);
      const chr::year_month_day next{chr::sys_days{last} + chr::days{1}};
      EXPECT_EQ(date.year, static_cast<int>(next.year()));
      EXPECT_EQ(date.month, static_cast<int>(static_cast<unsigned>(next.month())));
      EXPECT_EQ(date.day, 1);
      // Steps back on a copy, because date, now the 1st of the next month, is also where the big
      // step starts.
      Date back = date;
      ASSERT_EQ(stepDays(&back, -1), 0);
      EXPECT_EQ(dateKey(back), dateKey(year, month, days));
      // A big step lands where the civil calendar says.
      Date far = date;
      // Varies from 1000 to 1399 days, so the step crosses at least two year ends. For January
      // 1901, (22812 + 1) % 400 is 13, which gives 1013 days from 1 February 1901.
      const int step = 1000 + (year * 12 + month) % 400;
      const chr::year_month_day farDay{chr::sys_days{next} + chr::days{step}};
      // In the last years of the range the target falls after kLastYear; then the step must fail
      // and leave the date as it was.
      if (static_cast<int>(farDay.year()) <= kLastYear) {
        ASSERT_EQ(stepDays(&far, step), 0);
        EXPECT_EQ(far.year, static_cast<int>(farDay.year()));
        EXPECT_EQ(far.month, static_cast<int>(static_cast<unsigned>(farDay.month())));
        EXPECT_EQ(far.day, static_cast<int>(static_cast<unsigned>(farDay.day())));
      } else {
        EXPECT_EQ(stepDays(&far, step), -1);
        EXPECT_EQ(dateKey(far), dateKey(date));
      }
    }
  }
}

// The sign is the reverse of strcmp's. In the last two rows the month and the year point opposite
// ways, so the year has to be weighed first.
TEST(Dates, CompareDatesAnswersPlusOneWhenTheSecondIsLater) {
  struct Case {
    Date a, b;
    int expected;
  } cases[] = {
      {{1995, 5, 1}, {1995, 5, 2}, 1},
      {{1995, 5, 2}, {1995, 5, 1}, -1},
      {{1995, 5, 1}, {1995, 5, 1}, 0},
      {{1995, 12, 31}, {1996, 1, 1}, 1},
      {{2099, 1, 31}, {1901, 2, 1}, -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(compareDates(c.a, c.b), c.expected) << c.a.year << "-" << c.a.month << "-" << c.a.day;
  }
}

// The stepToWeekday rows show a week that runs from Sunday to Saturday: from Saturday 5 January
// 1901, weekday 2 goes back four days to the 1st, and from Sunday 27 December 2099, weekday 4 goes
// on four days to the 31st.
TEST(Dates, StepsStopAtTheEndsOfTheRange) {
  struct Case {
    const char *what;
    Date from;
    // A lambda without captures converts to a plain function pointer, so a row can carry its own
    // call and amount.
    int (*step)(Date *);
    int result;
    // Repeats the starting date in the rows that expect -1: a refused step must not move the date.
    Date to;
  } cases[] = {
      {"day back from the first day", {1901, 1, 1}, [](Date *d) { return stepDays(d, -1); }, -1, {1901, 1, 1}},
      {"day on from the last day", {2099, 12, 31}, [](Date *d) { return stepDays(d, 1); }, -1, {2099, 12, 31}},
      {"week back in the first week", {1901, 1, 5}, [](Date *d) { return stepWeeks(d, -1); }, -1, {1901, 1, 5}},
      {"week on in the last week", {2099, 12, 27}, [](Date *d) { return stepWeeks(d, 1); }, -1, {2099, 12, 27}},
      {"month back in January 1901", {1901, 1, 20}, [](Date *d) { return stepMonths(d, -1); }, -1, {1901, 1, 20}},
      {"month on in December 2099", {2099, 12, 1}, [](Date *d) { return stepMonths(d, 1); }, -1, {2099, 12, 1}},
      {"month back cuts to February", {2000, 3, 31}, [](Date *d) { return stepMonths(d, -1); }, 0, {2000, 2, 29}},
      {"month on across the year", {1999, 12, 15}, [](Date *d) { return stepMonths(d, 1); }, 0, {2000, 1, 15}},
      // 1 January 1901 is a Tuesday: its Sunday and Monday lie in 1900.
      {"Sunday of the first week", {1901, 1, 3}, [](Date *d) { return stepToWeekday(d, 0); }, -1, {1901, 1, 3}},
      {"Tuesday of the first week", {1901, 1, 5}, [](Date *d) { return stepToWeekday(d, 2); }, 0, {1901, 1, 1}},
      // 27 December 2099 is a Sunday: its Friday and Saturday lie in 2100.
      {"Friday of the last week", {2099, 12, 27}, [](Date *d) { return stepToWeekday(d, 5); }, -1, {2099, 12, 27}},
      {"Thursday of the last week", {2099, 12, 27}, [](Date *d) { return stepToWeekday(d, 4); }, 0, {2099, 12, 31}},
      {"a date that cannot exist", {2001, 2, 29}, [](Date *d) { return stepDays(d, 1); }, -1, {2001, 2, 29}},
  };
  for (const Case &c : cases) {
    Date date = c.from;
    EXPECT_EQ(c.step(&date), c.result) << c.what;
    EXPECT_EQ(dateKey(date), dateKey(c.to)) << c.what;
  }
}

TEST(Dates, WeekdayNamesAndTheKnownDays) {
  EXPECT_STREQ(kWeekdayNames[weekdayOf(1901, 1, 1)], "TUE");
  EXPECT_STREQ(kWeekdayNames[weekdayOf(2000, 1, 1)], "SAT");
  EXPECT_TRUE(isValidDate(2000, 2, 29));
  // 1900 and 2100 divide by 100 but not by 400, so they have no 29 February, and they also lie
  // outside the range.
  EXPECT_FALSE(isValidDate(1900, 2, 29));
  EXPECT_FALSE(isValidDate(2100, 2, 29));
  EXPECT_FALSE(isValidDate(2001, 2, 29));
  EXPECT_EQ(monthLength(2001, 13), 0);
}

TEST(Dates, TodayComesFromTheClockAndStaysInTheRange) {
  struct Case {
    int year, month, day;
    Date expected;
  } cases[] = {
      {1995, 5, 1, {1995, 5, 1}},
      {1980, 1, 1, {1980, 1, 1}},  // the earliest DOS date
      {2107, 12, 31, {2099, 12, 31}},
  };
  // A clock date past the range is cut to the last supported day: 31 December 2107 comes back as
  // 31 December 2099.
  for (const Case &c : cases) {
    clockUseVirtual(c.year, c.month, c.day, 12, 0);
    Date today = todayDate();
    EXPECT_EQ(dateKey(today), dateKey(c.expected)) << c.year;
  }
  // The loop uses EXPECT, not ASSERT, so a failed row still gets here to reset the clock for the
  // tests that follow.
  resetClock();
}

}  // namespace
