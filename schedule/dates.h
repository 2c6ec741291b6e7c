// Gregorian dates from 1 January 1901 to 31 December 2099, the range the
// organizer knows: leap years, month lengths, weekdays, the order of dates and
// the steps by day, week and month that the Schedule and the Calendar make.
// Every step stays inside the range: one that would leave it is refused and
// the date stays as it was.
#pragma once
#include <cstdint>

constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2099;
constexpr int kYearBase = 1900;  // a date kept in a byte holds year - 1900

struct Date {
  int16_t year = kFirstYear;
  int16_t month = 1;
  int16_t day = 1;
};

// Lengths of the months of a common year, indexed 1 to 12 (0 unused).
extern const int16_t MonthLengths[13];
// "SUN" .. "SAT", weekday 0 Sunday to 6 Saturday.
extern const char kWeekdayNames[7][4];

int isLeapYear(int year);  // 0/1
// Days of the month; 0 for a month outside 1..12.
int monthLength(int year, int month);
// Weekday (0 Sunday) of the first day of the month; *leapYear when asked.
int firstWeekday(int year, int month, int *leapYear = nullptr);
int weekdayOf(int year, int month, int day);
inline int weekdayOf(const Date &date) { return weekdayOf(date.year, date.month, date.day); }

// (year - 1900) x 372 + month x 31 + day: for comparing only, never stored.
int32_t dateKey(int year, int month, int day);
inline int32_t dateKey(const Date &date) { return dateKey(date.year, date.month, date.day); }
// +1 when b comes after a, -1 when b comes before a, 0 when equal.
int compareDates(const Date &a, const Date &b);
bool sameDate(const Date &a, const Date &b);

// A date that exists and lies inside the range.
bool isValidDate(int year, int month, int day);
inline bool isValidDate(const Date &date) { return isValidDate(date.year, date.month, date.day); }

// Steps; 0 when the step was made, -1 (date unchanged) when it would leave
// the range or the date was not valid to begin with.
int stepDays(Date *date, int days);
int stepWeeks(Date *date, int weeks);
// The same day of another month, cut to that month's length (31 March back
// one month is 28 or 29 February).
int stepMonths(Date *date, int months);
// Another weekday (0 Sunday .. 6 Saturday) of the date's week (Sunday to
// Saturday); refused when that day lies outside the range.
int stepToWeekday(Date *date, int weekday);

// Today from the DOS clock (the virtual clock in the headless host), pulled
// into the range when the clock lies outside it.
Date todayDate();
