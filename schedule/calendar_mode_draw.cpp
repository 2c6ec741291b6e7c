// The Calendar's screen: the frame, the two month grids with their boxes and
// marks, and the Schedule's week panel with the calendar's weekday colours.
#include <cstdio>
#include <cstring>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/settings.h"
#include "schedule/calendar_marks.h"
#include "schedule/calendar_mode_internal.h"
#include "schedule/schedule_mode.h"
#include "screen/graphics.h"
#include "store/items.h"

namespace {

// Draws both panels of the screen, the month grids on the right and the coloured weekday names on
// the left. Drawing a pair first rereads highlights and marks into calendarMode, then clears the
// panel and prints each month cell by cell; a single day can be repainted later from those arrays.
// The week panel shares only weekShown, which drawCalendarWeek sets and drawWeekdayName relies on.
// Text rows count downwards while pixel y grows upwards, so day boxes convert between the two.
constexpr int kLeftPanelLeft = 6, kLeftPanelRight = 274, kLeftTitleBottom = 294, kLeftTop = 315;
constexpr int kRightPanelLeft = 272, kRightPanelRight = 546, kRightTitleBottom = 266, kRightTop = 287;
constexpr int kGridColumn = 37;
// Column 37 in pixels, 37 * 8, so boxes and digits line up.
constexpr int kGridX = 296;
constexpr uint8_t kMorningMark = 158, kAfternoonMark = 159;

// The right panel reaches down into the strip the function-key bar leaves.
int rightPanelBottom() { return systemSettings.functionKeyDisplay == 1 ? 35 : 22; }

void printNumber(int column, int row, const char *format, int value, int foreground, int background) {
  char text[12];  // any int fits
  std::snprintf(text, sizeof text, format, value);
  printAt(column, row, text, foreground, background);
}

// A month takes eight rows at most: title, weekday names and six weeks. The first, from row 6,
// ends at row 13, just above the second at 14.
int monthRow(int which) { return which != 0 ? kSecondMonthRow : kFirstMonthRow; }

// Cell k of a month's grid: its column and row.
int gridColumn(int cell) { return kGridColumn + (cell % 7) * 4; }
int gridRow(int top, int cell) { return top + 2 + cell / 7; }

// For a month starting on Wednesday (3) with top 6, day 1 is cell 3: x = 296 + 96 = 392, which is
// column 49, and y = (24 - 8) * 14 = 224, the foot of row 8. The box fills the two digit columns
// only.
void drawDayBox(int top, int day, int firstWeekdayOfMonth, int colour) {
  const int cell = firstWeekdayOfMonth + day - 1;
  const int x = kGridX + (cell % 7) * 32;
  const int y = (24 - (top + 2) - cell / 7) * 14;
  drawBox(x, y, x + 15, y + 13, colour, 1);
  printNumber(gridColumn(cell), gridRow(top, cell), "%2d", day, kWhite, colour);
}

void drawMark(int top, int day, int firstWeekdayOfMonth, uint8_t mark) {
  if (mark == 0) {
    return;
  }
  const int cell = firstWeekdayOfMonth + day - 1;
  // The colon stays for any nonzero mark that is neither morning nor afternoon alone.
  char text[2] = {':', '\0'};
  if (mark == kMarkMorning) {
    text[0] = static_cast<char>(kMorningMark);
  } else if (mark == kMarkAfternoon) {
    text[0] = static_cast<char>(kAfternoonMark);
  }
  // The mark stands in the third column of the four-column cell, outside the day box, so redrawDay
  // leaves it intact.
  printAt(gridColumn(cell) + 2, gridRow(top, cell), text, kWhite, kBlack);
}

void drawMonth(int top, const Date &month, const uint8_t *highlights, const uint8_t *marks) {
  printAt(kGridColumn, top, "[      -   ]", kWhite, kBlack);
  printNumber(39, top, "%4d", month.year, kWhite, kBlack);
  printNumber(46, top, "%-2d", month.month, kWhite, kBlack);
  printAt(kGridColumn, top + 1, "SUN MON TUE WED THU FRI SAT", kWhite, kBlack);
  const int weekday = firstWeekday(month.year, month.month);
  const int days = monthLength(month.year, month.month);
  for (int day = 1; day <= days; ++day) {
    if (highlights[day - 1] != 0) {
      drawDayBox(top, day, weekday, kHighlightColour);
    } else {
      const int cell = weekday + day - 1;
      printNumber(gridColumn(cell), gridRow(top, cell), "%2d", day, kWhite, kBlack);
    }
    drawMark(top, day, weekday, marks[day - 1]);
  }
}

// The highlights and the marks of both areas for the pair from `first`.
void loadPair(const Date &first, uint8_t highlights[2][kMonthDays], uint8_t marks[2][kMonthDays]) {
  // The array parameters are really pointers, so the size is spelled out instead of taken with
  // sizeof. Clearing comes first because both areas' marks go into the same arrays.
  std::memset(highlights, 0, 2 * kMonthDays);
  std::memset(marks, 0, 2 * kMonthDays);
  loadMonthPair(first.year, first.month, highlights[0], highlights[1]);
  if (storeAreas.indexArea != nullptr && calendarMode.ownKeyCount > 0) {
    addScheduleMarks(storeAreas.indexArea, calendarMode.ownKeyCount, first.year, first.month, marks[0], marks[1]);
  }
  if (frameState.scratch != nullptr && calendarMode.otherKeyCount > 0) {
    addScheduleMarks(frameState.scratch, calendarMode.otherKeyCount, first.year, first.month, marks[0], marks[1]);
  }
}

// Moves the shown week's date to the weekday of `date` and compares. With Wednesday the 10th
// shown, Friday the 12th matches, but Friday the 19th does not, as the step gives the 12th. *row
// is set only on true: 7 for Sunday to 19 for Saturday.
bool inShownWeek(const Date &date, int *row) {
  Date day = calendarMode.weekShown;
  const int weekday = weekdayOf(date);
  if (stepToWeekday(&day, weekday) != 0 || !sameDate(day, date)) {
    return false;
  }
  *row = 7 + 2 * weekday;
  return true;
}

}  // namespace

void drawCalendarTitleBar() {
  drawBox(kRightPanelLeft + 1, kRightTitleBottom + 1, kRightPanelRight - 1, kRightTop - 1, kCyan, 1);
  placeLowerScrollStrip();
  printAtPixel(308, 268, "CALENDAR", kWhite, kCyan);
}

void drawCalendarFrame() {
  const int bottom = frameState.workAreaBottom;
  drawShape(142, bottom - 1, kRightPanelRight, bottom - 1, kGrey, 'L');
  drawTitledPanel(kLeftPanelLeft, bottom, kLeftPanelRight, kLeftTitleBottom, kLeftTop);
  placeUpperScrollStrip();
  drawTitledPanel(kRightPanelLeft, rightPanelBottom(), kRightPanelRight, kRightTitleBottom, kRightTop);
  placeLowerScrollStrip();
  printAtPixel(32, 296, "SCHEDULE", kWhite, kCyan);
  printAtPixel(308, 268, "CALENDAR", kWhite, kCyan);
}

// Stays inside the frame with either panel bottom, 35 or 22. The lowest day box starts at y 42, so
// the fixed lower edge of 36 covers the whole grid.
void clearPairPanel() { drawBox(279, 36, 545, 265, kBlack, 1); }

void drawMonthPair() {
  // This overwrites the highlights in memory, so changes that must survive have to go through
  // savePair beforehand.
  loadPair(calendarMode.first, calendarMode.highlights, calendarMode.marks);
  clearPairPanel();
  for (int which = 0; which < 2; ++which) {
    drawMonth(monthRow(which), monthOfPair(which), calendarMode.highlights[which], calendarMode.marks[which]);
  }
}

// Works on local arrays, so the pair's highlights and selection in calendarMode stay as they are.
// loadPair fills two months; the second is ignored.
void drawSingleMonth(const Date &month) {
  uint8_t highlights[2][kMonthDays];
  uint8_t marks[2][kMonthDays];
  loadPair(month, highlights, marks);
  clearPairPanel();
  drawMonth(kFirstMonthRow, month, highlights[0], marks[0]);
}

// Selection wins over highlight. To unselect a day, clear the selection first and then call this,
// or the day comes out in the selected colour again. `day` counts from 1.
void redrawDay(int which, int day) {
  const Date month = monthOfPair(which);
  int colour = kBlack;
  if (calendarMode.selectedDay == day && calendarMode.selectedSecond == which) {
    colour = kSelectedColour;
  } else if (calendarMode.highlights[which][day - 1] != 0) {
    colour = kHighlightColour;
  }
  drawDayBox(monthRow(which), day, firstWeekday(month.year, month.month), colour);
}

void drawPairWithSelection() {
  drawMonthPair();
  // Day 0 means no selection and would index highlights at -1 in redrawDay.
  if (calendarMode.selectedDay != 0) {
    redrawDay(calendarMode.selectedSecond, calendarMode.selectedDay);
  }
}

void drawCalendarWeek(const Date &date) {
  // Must be set before the names are drawn, since inShownWeek checks against it.
  calendarMode.weekShown = date;
  drawWeekPanel(date, 0);
  for (int weekday = 0; weekday < 7; ++weekday) {
    Date day = date;
    // At the ends of the range some weekdays do not exist: 1 January 1901 is a Tuesday, so Sunday
    // and Monday are refused and skipped.
    if (stepToWeekday(&day, weekday) == 0) {
      drawWeekdayName(day);
    }
  }
}

void drawWeekdayName(const Date &date) {
  int row = 0;
  if (!inShownWeek(date, &row)) {
    return;
  }
  // Asks dayHighlighted and not the pair's arrays, because a week can reach beyond the two months
  // shown.
  const int colour = dayHighlighted(date.year, date.month, date.day) != 0 ? kHighlightColour : kWhite;
  printAt(1, row, kWeekdayNames[weekdayOf(date)], colour, kBlack);
}
