// The week panel: the week of a date, Sunday to Saturday on every second
// row, each day with its bar area on the time scale of the setting and one
// bar (or a marker) per item.
#include "frame/frame_state.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"

namespace {

struct TimeScale {
  int firstHour, lastHour;  // the hours shown
  const char *text;
  int perHour, perQuarter;  // pixels
  int ticks, tickStep;
};

constexpr TimeScale kScales[4] = {
    {0, 24, "0   4   8  12  16  20  24", 8, 2, 7, 32},
    {6, 22, "6  8 10 12 14 16 18 20 22", 12, 3, 9, 24},
    {8, 22, "8 10 12 14 16 18 20 22", 12, 3, 8, 24},
    {8, 20, "8  10  12  14  16  18  20", 16, 4, 7, 32},
};

constexpr int kBarLeft = 64, kBarRight = 263, kScaleOrigin = 67;

const TimeScale &scale() { return kScales[timeFrame() - 1]; }

int barX(int hour, int minute) {
  const TimeScale &s = scale();
  return kScaleOrigin + (hour - s.firstHour) * s.perHour + (minute / 15) * s.perQuarter;
}

bool withinFrame(int hour) { return hour >= scale().firstHour && hour <= scale().lastHour; }

void drawScale() {
  const TimeScale &s = scale();
  printAt(8, 5, s.text, kWhite, kBlack);
  drawShape(56, 260, 263, 260, kYellow, 'L');
  for (int k = 0; k < s.ticks; ++k) {
    const int x = kScaleOrigin + k * s.tickStep;
    drawShape(x, 264, x, 256, kYellow, 'L');
  }
}

void drawDayBars(const Date &day, int row) {
  drawBox(kBarLeft, cellBottom(row), kBarRight, cellBottom(row) + 13, kYellow, 1);
  int first = 0;
  const int count = findDateRange(day, &first);
  for (int i = first; i < first + count; ++i) {
    drawItemBar(scheduleKeyAt(i), day);
  }
}

}  // namespace

int dayRowOf(const Date &date) {
  for (int k = 0; k < 7; ++k) {
    Date day;
    if (dayOfWeek(schedule.weekShown, k, &day) && sameDate(day, date)) {
      return 7 + 2 * k;
    }
  }
  return 0;
}

void drawDayRow(const Date &day, int row, int selected) {
  const int background = selected ? kBlue : kBlack;
  // The selection bar reaches two pixels into the blank rows around the day.
  drawBox(8, 334 - 14 * row, 271, 351 - 14 * row, background, 1);
  printAt(1, row, weekdayName(weekdayOf(day)), isHighlighted(day) ? kRed : kWhite, background);
  printNumber(5, row, "%2d", day.day, kWhite, background);
  drawDayBars(day, row);
}

void drawWeekPanel(const Date &date, int showSelection) {
  schedule.weekShown = date;
  // The Calendar draws the panel too: the highlights always follow the date.
  loadWeekHighlights(date);
  drawBox(8, frameState.workAreaBottom + 1, 271, 293, kBlack, 1);
  printAt(7, 4, "[      -   ]", kWhite, kBlack);
  printNumber(9, 4, "%4d", date.year, kWhite, kBlack);
  printNumber(16, 4, "%-2d", date.month, kWhite, kBlack);
  drawScale();
  for (int k = 0; k < 7; ++k) {
    Date day;
    if (!dayOfWeek(date, k, &day)) {
      continue;  // 30 and 31 December 1900, 1 and 2 January 2100
    }
    const int row = 7 + 2 * k;
    drawDayRow(day, row, showSelection != 0 && sameDate(day, date));
  }
}

void redrawDayBars(const Date &date) {
  const int row = dayRowOf(date);
  if (row != 0) {
    drawDayBars(date, row);
  }
}

void drawItemBar(const ScheduleKey &key, const Date &date) {
  const int row = dayRowOf(date);
  if (row == 0) {
    return;
  }
  const int y = cellBottom(row);
  const int sh = key.startHour, sm = key.startMinute, eh = key.endHour, em = key.endMinute;
  const bool hasStart = keyHasStart(key);
  const bool hasEnd = keyHasEnd(key);
  int x1 = -1, x2 = -1;
  if (hasStart) {
    if (withinFrame(sh)) {
      x1 = barX(sh, sm);
      if (!hasEnd) {
        x2 = x1;
      } else if (withinFrame(eh)) {
        x2 = barX(eh, em);
      } else {
        x2 = kBarRight;  // after the frame, or past midnight before it
      }
    } else if (sh < scale().firstHour) {
      if (hasEnd && withinFrame(eh)) {
        x1 = kBarLeft;
        x2 = barX(eh, em);
      } else if (hasEnd && (eh > scale().lastHour || eh * 60 + em < sh * 60 + sm)) {
        x1 = kBarLeft;
        x2 = kBarRight;
      }
    } else if (hasEnd && withinFrame(eh)) {
      x1 = kBarLeft;  // from the evening past midnight into the frame
      x2 = barX(eh, em);
    }
  }
  if (x1 < 0) {
    fillDisc(59, y + 6, 3, kGreen);
    return;
  }
  x1 = x1 < kBarRight ? x1 : kBarRight;
  x2 = x2 < kBarRight ? x2 : kBarRight;
  const int endMinute = hasEnd ? em : kNoTime;
  if (x1 > x2 || (x1 == x2 && sm > endMinute)) {
    x2 = kBarRight;  // past midnight: to the end of the day
  }
  drawBox(x1, y, x2, y + 13, kGreen, 1);
}
