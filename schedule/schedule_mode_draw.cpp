// The geometry of the Schedule's right panel and the small drawing every
// part of the mode shares: numbers and times in their columns, weekday
// names in the calendar's colours.
#include <cstdio>

#include "frame/frame_state.h"
#include "frame/settings.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"

ScheduleModeState schedule;
ListLayout listLayout;
Date keptScheduleDate;
bool scheduleDateKept = false;

void resetScheduleMode() {
  schedule = ScheduleModeState{};
  listLayout.count = 0;
  listLayout.totalLines = 0;
}

int listLastRow() { return frameState.dataLines + 5; }
int listRows() { return frameState.dataLines - 1; }

int timeFrame() {
  // A damaged settings file must not pick a scale that does not exist.
  const int frame = systemSettings.scheduleTimeFrame;
  return frame >= 1 && frame <= 4 ? frame : 1;
}

void clearListRow(int row) { drawBox(280, cellBottom(row), 545, cellBottom(row) + 13, kBlack, 1); }

void clearListArea() {
  drawBox(280, cellBottom(listLastRow()), 545, cellBottom(kListFirstRow) + 13, kBlack, 1);
}

void printNumber(int column, int row, const char *format, int value, int foreground, int background) {
  char text[16];
  std::snprintf(text, sizeof text, format, value);
  printAt(column, row, text, foreground, background);
}

void printTime(int row, int hour, int minute, int twoDigitHour) {
  if (hour < 0) {
    printAt(kTimeColumn, row, "     ", kWhite, kBlack);
    return;
  }
  printNumber(kTimeColumn, row, twoDigitHour ? "%02d" : "%2d", hour, kWhite, kBlack);
  printAt(kTimeColumn + 2, row, ":", kWhite, kBlack);
  if (minute >= 0) {
    printNumber(kTimeColumn + 3, row, "%02d", minute, kWhite, kBlack);
  } else {
    printAt(kTimeColumn + 3, row, "  ", kWhite, kBlack);
  }
}

const char *weekdayName(int weekday) {
  static const char *const kNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
  return weekday >= 0 && weekday < 7 ? kNames[weekday] : "   ";
}

void loadWeekHighlights(const Date &date) {
  // The month of the date and its neighbour on the near side of the date.
  int otherYear = date.year, otherMonth = date.month;
  if (date.day < 15) {
    if (--otherMonth == 0) {
      otherMonth = 12;
      --otherYear;
    }
  } else if (++otherMonth == 13) {
    otherMonth = 1;
    ++otherYear;
  }
  schedule.highlightYear[0] = date.year;
  schedule.highlightMonth[0] = date.month;
  schedule.highlightYear[1] = otherYear;
  schedule.highlightMonth[1] = otherMonth;
  for (int k = 0; k < 2; ++k) {
    schedule.highlightBits[k] = monthHighlights(schedule.highlightYear[k], schedule.highlightMonth[k]);
  }
}

bool isHighlighted(const Date &date) {
  for (int k = 0; k < 2; ++k) {
    if (schedule.highlightYear[k] == date.year && schedule.highlightMonth[k] == date.month) {
      return (schedule.highlightBits[k] >> (date.day - 1) & 1) != 0;
    }
  }
  return false;
}

void drawPanelTitle(const char *title) { printAtPixel(308, 268, title, kWhite, kCyan); }
