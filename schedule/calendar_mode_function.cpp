// What the Calendar does with its FUNCTION menu entries, and its date entry.
#include "frame/frame_state.h"
#include "store/file_names.h"
#include "function/function_menu.h"
#include "schedule/calendar_mode_internal.h"
#include "schedule/date_entry.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"

namespace {

constexpr int kLeave = 7;
constexpr char kRangeMark[] = "\x9D";

// The month that holds the selection, the first one when none is selected.
Date monthOfSelection() { return monthOfPair(calendarMode.selectedDay != 0 ? calendarMode.selectedSecond : 0); }

// The pair starting at `month` (November 2099 for December 2099), no day
// selected, the week panel on day 1 of its first month.
void showPairFrom(const Date &month) {
  setPairStart(month);
  drawPairWithSelection();
  drawCalendarWeek(monthOfPair(0));
}

// The clear goes to the disk at once, as a SET and the range clear do: a
// kill must not bring back highlights the screen shows cleared.  After a
// failed write the pair shows what the file still holds.
void clearOneMonth() {
  const Date month = monthOfSelection();
  savePair();
  clearMonthHighlights(month.year, month.month);
  commitCalendarFile();
  showPairFrom(month);
}

// Y or y goes on; N, n and Esc cancel.
bool confirmed() {
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (key == 'Y' || key == 'y') {
      return true;
    }
    if (key == 'N' || key == 'n' || choice.mode == kLeave) {
      return false;
    }
  }
}

void clearMonthRange() {
  savePair();
  drawBox(273, 267, 545, 286, kCyan, 1);
  printAtPixel(292, 268, "MULTIPLE MONTH HIGHLIGHT CLEAR", kWhite, kCyan);
  clearPairPanel();
  printAt(38, 7, "1901 - 1", kWhite, kBlack);
  printAt(43, 8, kRangeMark, kWhite, kBlack);
  DateEntry end;
  MenuChoice ending;
  const int fields = enterEndDate(kEndDateYearMonth, &end, &ending);
  setTextCursorVisible(0);
  if (fields >= 2) {
    printAt(48, 8, "YES(Y)/NO(N)", kWhite, kBlack);
    if (confirmed()) {
      clearHighlightsThrough(end.year, end.month);
    }
  }
  drawCalendarTitleBar();
  showPairFrom(monthOfPair(0));
}

// The schedule files and the calendar file under the new base name; when
// the new schedule does not load, the old names come back.
void changeFiles() {
  savePair();
  writeCalendarFile();
  closeCalendarData();
  if (openCalendarData() != 0) {
    closeCalendarData();
    restorePreviousBaseName();
    openCalendarData();
  }
  showPairFrom(monthOfPair(0));
}

}  // namespace

int runCalendarFunction() {
  const int entry = functionMenu(kModeCalendar);
  handScheduleDate();
  switch (entry) {
    case kFnOneMonthClear:
      clearOneMonth();
      break;
    case kFnMonthHighlightClear:
      clearMonthRange();
      break;
    case kFnFileChange:
      changeFiles();
      break;
    case kFnDataCommunication:
      return runCalendarDataCommunication();
    default:
      // Cancelled, or an entry this mode does not carry out here: the menu
      // covered the pair.
      drawPairWithSelection();
      break;
  }
  return 0;
}

int runCalendarDateEntry() {
  clearPairPanel();
  DateEntry entry;
  MenuChoice ending;
  const int fields = enterDate(&entry, &ending);
  setTextCursorVisible(0);
  if (fields < 0) {
    return leaveCalendarMode(ending.mode);
  }
  if (ending.mode == kLeave && entry.year == 0) {
    drawPairWithSelection();
    return 0;
  }
  savePair();
  if (entry.year != 0 && entry.month != 0) {
    setPairStart(Date{entry.year, entry.month, 1});
  } else {
    clearSelection();
  }
  Date day{entry.year, entry.month, entry.day};
  if (fields == 3 && placeSelection(day)) {
    drawPairWithSelection();
    drawCalendarWeek(day);
  } else {
    showPairFrom(monthOfPair(0));
  }
  return 0;
}
