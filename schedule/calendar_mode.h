// The Calendar mode: two months side by side in the right panel with their
// highlighted days and the schedule marks of both areas, the Schedule's week
// panel on the left for the selected day.
#pragma once
#include <cstdint>

#include "schedule/calendar_file.h"
#include "schedule/dates.h"

// Runs the mode until another mode is chosen; returns that ModeId (7 to
// leave the program, 5 after a data communication was asked for).
int runCalendarMode();

struct CalendarModeState {
  Date first{kFirstYear, 1, 1};  // the first month of the pair (day unused)
  int16_t selectedDay = 0;       // 0 none
  int16_t selectedSecond = 0;    // the selection lies in the second month
  Date weekShown;                // a day of the week the left panel shows
  uint8_t highlights[2][kMonthDays] = {};
  uint8_t marks[2][kMonthDays] = {};
  int ownKeyCount = 0;           // the keys of the area in use, in the index area
  int otherKeyCount = 0;         // the other area's keys, in the scratch area
  int16_t writeFailed = 0;       // the calendar could not be written on leaving
  // Kept between visits: the month that held the selection and its day
  // (0: nothing kept).
  Date kept{0, 0, 0};
};
extern CalendarModeState calendarMode;
void resetCalendarMode();  // the kept month too
