// The date rules.  Days are counted from 1 January 1901 for the steps, so a
// step of any size is one addition and one check against the range.
#include "schedule/dates.h"

#include "platform/clock.h"

// Turns dates into day numbers and back, and works out weekdays and comparison keys. stepDays
// converts the date to its number, adds, checks the range and converts back; stepWeeks and
// stepToWeekday go through it, while stepMonths does the same with a month index. The caller's
// date is written only after every check has passed, so a refused step leaves it untouched.
const int16_t MonthLengths[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
const char kWeekdayNames[7][4] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};

namespace {

// Days before 1 January of the year, counted from 1 January 1901.
int32_t daysBeforeYear(int year) {
  // For 1905 this is 4, giving 4 * 365 + 1 = 1461 days, the 1 being 29 February 1904.
  int a = year - 1 - kYearBase;  // years 1901 .. year-1
  // Inside the range every fourth year is a leap year (2000 is one).
  return static_cast<int32_t>(a) * 365 + a / 4;
}

int32_t daysBeforeMonth(int year, int month) {
  int32_t days = 0;
  for (int m = 1; m < month; ++m) {
    days += MonthLengths[m];
  }
  if (month > 2 && isLeapYear(year) != 0) {
    ++days;
  }
  return days;
}

int32_t dayNumber(const Date &date) {
  return daysBeforeYear(date.year) + daysBeforeMonth(date.year, date.month) + date.day - 1;
}

const int32_t kLastDayNumber = dayNumber(Date{kLastYear, 12, 31});

Date dateOfDayNumber(int32_t number) {
  Date date;
  // Dividing by 365 ignores leap days, so the guess can be a year too late but never too early.
  // Number 1460 gives 1905, which starts at 1461, so the loop steps back to 1904 and the rest of
  // 365 becomes 31 December.
  int year = kFirstYear + static_cast<int>(number / 365);
  while (daysBeforeYear(year) > number) {
    --year;
  }
  int32_t rest = number - daysBeforeYear(year);
  int month = 1;
  while (rest >= monthLength(year, month)) {
    rest -= monthLength(year, month);
    ++month;
  }
  date.year = static_cast<int16_t>(year);
  date.month = static_cast<int16_t>(month);
  date.day = static_cast<int16_t>(rest + 1);
  return date;
}

}  // namespace

int isLeapYear(int year) { return ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0) ? 1 : 0; }

int monthLength(int year, int month) {
  if (month < 1 || month > 12) {
    return 0;
  }
  return MonthLengths[month] + (month == 2 ? isLeapYear(year) : 0);
}

int firstWeekday(int year, int month, int *leapYear) {
  int a = year - 1;
  // Each year moves the weekday on by one and each earlier leap day by one more. For 1901 the sum
  // is 4 + 6 - 5 + 4 = 9, so 1 January is weekday 2, a Tuesday.
  int w = (year % 7) + ((a / 4) % 7) - ((a / 100) % 7) + ((a / 400) % 7);
  w %= 7;
  int leap = isLeapYear(year);
  int s = 0;
  for (int m = 1; m < month && m <= 12; ++m) {
    s += MonthLengths[m];
  }
  if (leap != 0 && month > 2) {
    s += 1;
  }
  if (leapYear != nullptr) {
    *leapYear = leap;
  }
  return (w + s) % 7;
}

int weekdayOf(int year, int month, int day) { return (firstWeekday(year, month) + day - 1) % 7; }

int32_t dateKey(int year, int month, int day) {
  // 372 is 12 * 31, so keys of valid dates rise across a year's end: 31 December adds 403, the
  // next 1 January 372 + 32 = 404.
  return static_cast<int32_t>(year - kYearBase) * 372 + month * 31 + day;
}

int compareDates(const Date &a, const Date &b) {
  int32_t ka = dateKey(a);
  int32_t kb = dateKey(b);
  if (ka == kb) {
    return 0;
  }
  return kb > ka ? 1 : -1;
}

bool sameDate(const Date &a, const Date &b) { return dateKey(a) == dateKey(b); }

bool isValidDate(int year, int month, int day) {
  return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 &&
         day <= monthLength(year, month);
}

int stepDays(Date *date, int days) {
  if (!isValidDate(*date)) {
    return -1;
  }
  int32_t number = dayNumber(*date) + days;
  if (number < 0 || number > kLastDayNumber) {
    return -1;
  }
  *date = dateOfDayNumber(number);
  return 0;
}

int stepWeeks(Date *date, int weeks) { return stepDays(date, weeks * 7); }

int stepMonths(Date *date, int months) {
  if (!isValidDate(*date)) {
    return -1;
  }
  // Months counted from January 1901. The range check must precede the division, as a negative
  // index would give a negative remainder and a wrong month.
  int index = (date->year - kFirstYear) * 12 + (date->month - 1) + months;
  if (index < 0 || index >= (kLastYear - kFirstYear + 1) * 12) {
    return -1;
  }
  int year = kFirstYear + index / 12;
  int month = index % 12 + 1;
  int day = date->day;
  if (day > monthLength(year, month)) {
    day = monthLength(year, month);
  }
  *date = Date{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)};
  return 0;
}

int stepToWeekday(Date *date, int weekday) {
  if (weekday < 0 || weekday > 6 || !isValidDate(*date)) {
    return -1;
  }
  // The difference lies between -6 and 6 and stays in the week; from Tuesday 1 January 1901,
  // Sunday is day number -2 and stepDays refuses it.
  return stepDays(date, weekday - weekdayOf(*date));
}

Date todayDate() {
  DosDate now = dosGetDate();
  Date first{kFirstYear, 1, 1};
  Date last{kLastYear, 12, 31};
  if (now.year < kFirstYear) {
    return first;
  }
  if (now.year > kLastYear) {
    return last;
  }
  Date today{static_cast<int16_t>(now.year), static_cast<int16_t>(now.month), static_cast<int16_t>(now.day)};
  return isValidDate(today) ? today : first;
}
