// The month pair shown and the selected day: the moves by day and week
// across months and pairs, the pages, the typed day numbers and the
// highlight switch.
#include "frame/frame_state.h"
#include "schedule/calendar_mode_internal.h"

namespace {

// Months counted from January of year 0, for the pair's paging.
int monthIndex(const Date &date) { return date.year * 12 + date.month - 1; }
// The first and the last pair: January/February 1901, November/December 2099.
constexpr int kFirstPairIndex = kFirstYear * 12;
constexpr int kLastPairIndex = kLastYear * 12 + 10;

Date monthAt(int index) {
  Date date;
  date.year = static_cast<int16_t>(index / 12);
  date.month = static_cast<int16_t>(index % 12 + 1);
  date.day = 1;
  return date;
}

int clampPair(int index) {
  return index < kFirstPairIndex ? kFirstPairIndex : (index > kLastPairIndex ? kLastPairIndex : index);
}

bool inMonth(const Date &date, const Date &month) { return date.year == month.year && date.month == month.month; }

Date lastDayOf(Date month) {
  month.day = static_cast<int16_t>(monthLength(month.year, month.month));
  return month;
}

bool sameWeek(Date a, Date b) {
  if (compareDates(a, b) < 0) {
    Date swap = a;
    a = b;
    b = swap;
  }
  // From the earlier date forward to its Saturday.
  for (int weekday = weekdayOf(a);; ++weekday) {
    if (sameDate(a, b)) {
      return true;
    }
    if (weekday >= 6 || stepDays(&a, 1) != 0) {
      return false;
    }
  }
}

// The selection moves to a date of the pair shown: the old day drawn
// plain or highlighted, the new one in colour 4, the week panel again when
// the week changes.
void showSelection(const Date &date) {
  Date old;
  if (selectedDate(&old)) {
    int which = calendarMode.selectedSecond;
    clearSelection();
    redrawDay(which, old.day);
  }
  placeSelection(date);
  redrawDay(calendarMode.selectedSecond, date.day);
  if (!sameWeek(date, calendarMode.weekShown)) {
    drawCalendarWeek(date);
  }
}

// A new pair starting at month index `index`; the selection, when given,
// is placed in it.
void showPair(int index, const Date *selection) {
  savePair();
  setPairStart(monthAt(index));
  if (selection != nullptr && !placeSelection(*selection)) {
    setPairStart(*selection);
    placeSelection(*selection);
  }
  drawPairWithSelection();
  Date week = monthOfPair(0);
  if (selection != nullptr) {
    week = *selection;
  }
  drawCalendarWeek(week);
}

}  // namespace

Date secondMonth() { return monthOfPair(1); }

Date monthOfPair(int which) {
  return monthAt(monthIndex(calendarMode.first) + (which != 0 ? 1 : 0));
}

bool selectedDate(Date *date) {
  if (calendarMode.selectedDay == 0) {
    return false;
  }
  *date = monthOfPair(calendarMode.selectedSecond);
  date->day = calendarMode.selectedDay;
  return true;
}

void setPairStart(const Date &date) {
  calendarMode.first = monthAt(clampPair(monthIndex(date)));
  clearSelection();
}

bool placeSelection(const Date &date) {
  for (int which = 0; which < 2; ++which) {
    if (inMonth(date, monthOfPair(which))) {
      calendarMode.selectedSecond = static_cast<int16_t>(which);
      calendarMode.selectedDay = date.day;
      return true;
    }
  }
  return false;
}

void clearSelection() {
  calendarMode.selectedDay = 0;
  calendarMode.selectedSecond = 0;
}

void moveSelection(int days) {
  Date date;
  if (!selectedDate(&date)) {
    showSelection(days > 0 ? monthOfPair(0) : lastDayOf(monthOfPair(1)));
    return;
  }
  if (stepDays(&date, days) != 0) {
    return;  // 1 January 1901 and 31 December 2099 are the ends
  }
  if (inMonth(date, monthOfPair(0)) || inMonth(date, monthOfPair(1))) {
    showSelection(date);
    return;
  }
  showPair(clampPair(monthIndex(calendarMode.first) + (days > 0 ? 2 : -2)), &date);
}

void pageBy(int months) {
  const int index = clampPair(monthIndex(calendarMode.first) + months);
  if (index == monthIndex(calendarMode.first)) {
    return;  // the first or the last pair already
  }
  showPair(index, nullptr);
}

void typeDayDigit(int digit) {
  const int which = calendarMode.selectedDay != 0 ? calendarMode.selectedSecond : 0;
  Date month = monthOfPair(which);
  int day = digit;
  if (calendarMode.selectedDay != 0) {
    const int joined = (calendarMode.selectedDay % 10) * 10 + digit;
    if (joined >= 1 && joined <= monthLength(month.year, month.month)) {
      day = joined;
    }
  }
  if (day == 0) {
    deselect();
    return;
  }
  month.day = static_cast<int16_t>(day);
  showSelection(month);
}

void deselect() {
  if (calendarMode.selectedDay == 0) {
    return;
  }
  const int which = calendarMode.selectedSecond;
  const int day = calendarMode.selectedDay;
  clearSelection();
  redrawDay(which, day);
}

void toggleSelectedHighlight() {
  Date date;
  if (frameState.dataInState == 0 || !selectedDate(&date)) {
    return;
  }
  uint8_t &flag = calendarMode.highlights[calendarMode.selectedSecond][date.day - 1];
  if (flag == 0 && ensureMonthRecord(date.year, date.month) < 0) {
    // No room for the month's record: the day cannot be kept highlighted.
    if (calendarReporting.showMessage != nullptr) {
      calendarReporting.showMessage(kCalendarFullBox);
    }
    drawPairWithSelection();
    return;
  }
  flag = flag != 0 ? 0 : 1;
  savePair();
  // On the disk at once, so that what the screen shows survives a kill;
  // after a failure the pair shows what the file still holds.
  if (commitCalendarFile() != 0) {
    drawPairWithSelection();
  }
  drawWeekdayName(date);
}
