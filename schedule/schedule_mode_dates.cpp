/*
 * Steps dates day by day, builds the week around a date and finds a date's entries in the item
 * store. Dates are compared through one integer key that orders as the calendar does; both lookups
 * scan the store from its start and count on entries standing in ascending date order. Week days
 * are reached by single steps that ignore the year range, and stepDay and dayOfWeek check the
 * range on the day they hand back.
 */
#include "schedule/schedule_mode_dates.h"

#include <chrono>

#include "platform/clock.h"
#include "store/items.h"

// --- INTERIM: replaced by the shared date rules and key operations ---------

int interimWeekdayOf(const ScheduleDate &date) {
  using namespace std::chrono;
  const year_month_day ymd{year{date.year}, month{static_cast<unsigned>(date.month)},
                           day{static_cast<unsigned>(date.day)}};
  return static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
}

int interimMonthLength(int y, int m) {
  using namespace std::chrono;
  return static_cast<int>(static_cast<unsigned>(
      year_month_day_last{year{y}, month_day_last{month{static_cast<unsigned>(m)}}}.day()));
}

int32_t interimDateKey(const ScheduleDate &date) {
  // Every month takes 31 slots and a year 12 * 31 = 372, so valid dates never share a key: 31
  // January 1901 gives 434, 1 February 435. Short months leave gaps, so a difference of keys is
  // not a number of days.
  return (date.year - 1900) * 372 + date.month * 31 + date.day;
}

ScheduleDate interimToday() {
  const DosDate d = dosGetDate();
  return ScheduleDate{d.year, d.month, d.day};
}

ScheduleDate interimKeyDate(int position) {
  const uint8_t *key = scheduleKeyAddress(position);
  return ScheduleDate{key[0] + 1900, key[1], key[2]};
}

void interimFindDateRange(const ScheduleDate &date, int *first, int *count) {
  *first = 0;
  *count = 0;
  const int32_t wanted = interimDateKey(date);
  for (int i = 0; i < itemStore.itemCount; ++i) {
    const int32_t k = interimDateKey(interimKeyDate(i));
    if (k == wanted) {
      if (*count == 0) {
        *first = i;
      }
      ++*count;
    } else if (k > wanted) {
      // Later entries cannot match once a greater date is met.
      break;
    }
  }
}

int interimLowerBoundDate(const ScheduleDate &date) {
  const int32_t wanted = interimDateKey(date);
  for (int i = 0; i < itemStore.itemCount; ++i) {
    if (interimDateKey(interimKeyDate(i)) >= wanted) {
      return i;
    }
  }
  // An empty store, or one with earlier dates only, gives -1 and not the item count.
  return -1;
}

// --- the steps of the screen -------------------------------------------------

bool sameDate(const ScheduleDate &a, const ScheduleDate &b) {
  return a.year == b.year && a.month == b.month && a.day == b.day;
}

bool inRange(const ScheduleDate &date) { return date.year >= kFirstYear && date.year <= kLastYear; }

namespace {

// The same step without the range check, for the week's ends outside it.
void stepUnbounded(ScheduleDate *date, int direction) {
  if (direction > 0) {
    if (date->day < interimMonthLength(date->year, date->month)) {
      ++date->day;
    } else if (date->month < 12) {
      ++date->month;
      date->day = 1;
    } else {
      ++date->year;
      date->month = 1;
      date->day = 1;
    }
    return;
  }
  if (date->day > 1) {
    --date->day;
  } else if (date->month > 1) {
    --date->month;
    date->day = interimMonthLength(date->year, date->month);
  } else {
    --date->year;
    date->month = 12;
    date->day = 31;
  }
}

}  // namespace

bool stepDay(ScheduleDate *date, int direction) {
  ScheduleDate next = *date;
  stepUnbounded(&next, direction);
  if (!inRange(next)) {
    return false;
  }
  *date = next;
  return true;
}

ScheduleDate sundayOf(const ScheduleDate &date) {
  ScheduleDate sunday = date;
  // The weekday number, 0 for Sunday, is also the number of steps back.
  for (int k = interimWeekdayOf(date); k > 0; --k) {
    stepUnbounded(&sunday, -1);
  }
  return sunday;
}

bool dayOfWeek(const ScheduleDate &date, int weekday, ScheduleDate *result) {
  ScheduleDate day = sundayOf(date);
  for (int k = 0; k < weekday; ++k) {
    stepUnbounded(&day, +1);
  }
  // Only the day asked for is checked, so a week that begins in 1900 still yields its days in
  // 1901.
  if (!inRange(day)) {
    return false;
  }
  *result = day;
  return true;
}
