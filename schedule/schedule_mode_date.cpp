// Moving the selected date: by a day within the week, to the week before or
// after, to a clicked weekday, or to a typed date; and drawing the mode's
// screen for the date selected.
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "schedule/date_entry.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"

namespace {

// The weekday rows of the week panel as the mouse finds them: the bottom y
// of each zone (16 pixels high), Sunday first.
constexpr int kClickBottom[7] = {237, 209, 181, 153, 125, 97, 69};

bool samePair(const Date &a, const Date &b) {
  return a.year == b.year && a.month == b.month && (a.day < 15) == (b.day < 15);
}

}  // namespace

void setScheduleDate(const Date &date) {
  if (isValidDate(date)) {
    keptScheduleDate = date;
    scheduleDateKept = true;
  }
}

void drawScheduleFrame() {
  const int bottom = frameState.workAreaBottom;
  drawTitledPanel(6, bottom, 274, 294, 315);
  placeUpperScrollStrip();
  drawTitledPanel(278, bottom, 546, 266, 287);
  placeLowerScrollStrip();
  drawBox(275, bottom, 277, 294, kGrey, 1);
  drawShape(142, bottom - 1, 546, bottom - 1, kGrey, 'L');
  printAtPixel(24, 296, "SCHEDULE", kWhite, kCyan);
}

void showSchedule() {
  drawWeekPanel(schedule.selectedDate, 1);
  drawDayHeader(schedule.selectedDate);
  drawDayList(schedule.selectedDate);
}

void moveSelection(const Date &date) {
  const Date old = schedule.selectedDate;
  schedule.selectedDate = date;
  if (!samePair(old, date)) {
    loadWeekHighlights(date);
  }
  const int oldRow = dayRowOf(old);
  const int newRow = dayRowOf(date);
  if (oldRow != 0 && newRow != 0) {
    drawDayRow(old, oldRow, 0);
    drawDayRow(date, newRow, 1);
  } else {
    drawWeekPanel(date, 1);
  }
}

void selectDate(const Date &date) {
  moveSelection(date);
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  schedule.view = kViewDayList;
  drawDayHeader(date);
  drawDayList(date);
}

int moveDateByScroll(int scroll) {
  Date date = schedule.selectedDate;
  const int weekday = weekdayOf(date);
  bool moved = false;
  switch (scroll) {
    case 1:  // the Saturday before the week
      moved = dayOfWeek(date, 0, &date) && stepDays(&date, -1) == 0;
      break;
    case 2:
      moved = weekday != 0 && stepDays(&date, -1) == 0;
      break;
    case 3:
      moved = weekday != 6 && stepDays(&date, +1) == 0;
      break;
    case 4:  // the Sunday after the week
      moved = dayOfWeek(date, 6, &date) && stepDays(&date, +1) == 0;
      break;
    default:
      break;
  }
  if (!moved) {
    return 0;
  }
  selectDate(date);
  return 1;
}

int weekdayAt(ScreenPoint point) {
  if (point.x < 9 || point.x > 273 || point.y <= frameState.workAreaBottom + 6 || point.y >= 294) {
    return -1;
  }
  for (int k = 0; k < 7; ++k) {
    if (point.y >= kClickBottom[k] && point.y <= kClickBottom[k] + 15) {
      return k;
    }
  }
  return -1;
}

int moveDateByClick(ScreenPoint point) {
  const int weekday = weekdayAt(point);
  Date date;
  // Days of the week that lie outside the range are refused.
  if (weekday < 0 || !dayOfWeek(schedule.selectedDate, weekday, &date)) {
    return 0;
  }
  selectDate(date);
  return 1;
}

int enterSelectedDate(int *dateGiven) {
  *dateGiven = 0;
  if (schedule.alarmView) {
    toggleAlarmView();
  }
  clearListArea();
  DateEntry entry;
  MenuChoice ending;
  const int accepted = enterDate(&entry, &ending);
  if (accepted < 0 || (accepted == 0 && ending.mode == kModeCalendar)) {
    // A mode chosen in the entry is left to as any mode key is, with the
    // save; the Schedule itself just draws its date again.
    if (ending.mode != kModeSchedule) {
      ScheduleEvent event;
      event.choice.mode = ending.mode;
      const int next = dispatchScheduleEvent(event);
      if (next != 0) {
        return next;
      }
    }
  } else if (accepted >= 2 && entry.year != 0) {
    const Date date{entry.year, entry.month, accepted == 3 ? entry.day : static_cast<int16_t>(1)};
    if (isValidDate(date)) {
      *dateGiven = 1;
      selectDate(date);
      return 0;
    }
  }
  schedule.view = kViewDayList;
  drawDayHeader(schedule.selectedDate);
  drawDayList(schedule.selectedDate);
  return 0;
}
