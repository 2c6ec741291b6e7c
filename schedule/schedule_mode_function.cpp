// What the Schedule does with the entry chosen in the FUNCTION menu: change,
// copy or move the current item, delete it, delete the unmarked items up to
// a date, insert a character, or take the data set's new name.
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "function/function_menu.h"
#include "schedule/date_entry.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"

namespace {

bool itemCurrent() { return schedule.currentItem >= 0 && schedule.currentItem < itemStore.itemCount; }

void openLoadedInput() {
  drawPanelTitle("DATA INPUT  ");
  schedule.view = kViewInput;
  redrawScheduleInput();
}

void editCurrentItem() {
  if (!itemCurrent() || loadItemIntoInput(schedule.currentItem, 0) != 0) {
    return;
  }
  openLoadedInput();
}

// COPY (a new item) and DATE CHANGE (the same record) on a date typed first.
int copyToDate(int keepRecord) {
  if (!itemCurrent()) {
    return 0;
  }
  const int position = schedule.currentItem;
  int dateGiven = 0;
  const int next = enterSelectedDate(&dateGiven);
  if (next != 0 || dateGiven == 0) {
    return next;
  }
  if (loadItemIntoInput(position, keepRecord ? 0 : 1) != 0) {
    return 0;
  }
  openLoadedInput();
  return 0;
}

void deleteCurrentItem() {
  if (!itemCurrent()) {
    return;
  }
  const int position = schedule.currentItem;
  const Date date = keyDate(scheduleKeyAt(position));
  if (deleteItem(position) != 0) {
    return;
  }
  schedule.todayPosition = lowerBoundDate(schedule.today);
  if (schedule.todayPosition < 0) {
    schedule.todayPosition = itemStore.itemCount;
  }
  redrawDayBars(date);
  schedule.view = kViewDayList;
  drawDayHeader(schedule.selectedDate);
  layoutDay(schedule.selectedDate);
  // From the item that took the deleted one's place when it is of the same
  // date, else from the first item of the date.
  int item = position - schedule.dayFirst;
  if (item < 0 || item >= listLayout.count) {
    item = 0;
  }
  drawListFrom(firstLineOf(item));
}

void redrawPanelTitleBar() {
  drawBox(279, 267, 545, 286, kCyan, 1);
  placeLowerScrollStrip();
  drawPanelTitle(frameState.dataInState != 0 ? "DATA INPUT  " : "D  A  T  A  ");
}

// Y or y goes on; N, n and Esc cancel.
bool confirmed() {
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (key == 'Y' || key == 'y') {
      return true;
    }
    if (key == 'N' || key == 'n' || key == kKeyEsc) {
      return false;
    }
  }
}

// Every unmarked item dated on or before an end date typed is removed.
void deleteUnmarkedUpTo() {
  drawBox(279, 267, 545, 286, kCyan, 1);
  printAtPixel(292, 268, "UNMARKED DATA ITEM DELETE", kWhite, kCyan);
  drawBox(279, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
  printAt(36, 7, "1901 - 1  - 1  (TUE)", kWhite, kBlack);
  printAt(43, 8, "\x9D", kWhite, kBlack);
  DateEntry end;
  MenuChoice ending;
  if (enterEndDate(kEndDateYearMonthDay, &end, &ending) == 3) {
    printAt(51, 9, "(", kWhite, kBlack);
    printAt(52, 9, weekdayName(weekdayOf(end.year, end.month, end.day)), kWhite, kBlack);
    printAt(55, 9, ")", kWhite, kBlack);
    printAt(56, 8, "YES(Y)/NO(N)", kWhite, kBlack);
    if (confirmed()) {
      deleteUnmarkedScheduleItems(Date{end.year, end.month, end.day});
    }
  }
  setTextCursorVisible(0);
  // The band again, with the scroll buttons it covered and the panel's title.
  redrawPanelTitleBar();
  schedule.todayPosition = lowerBoundDate(schedule.today);
  if (schedule.todayPosition < 0) {
    schedule.todayPosition = itemStore.itemCount;
  }
  clearInput();
  schedule.view = kViewDayList;
  showSchedule();
}

}  // namespace

int runScheduleFunction() {
  const bool editing = schedule.view == kViewInput && schedule.extent > 0;
  if (schedule.alarmView) {
    toggleAlarmView();
  }
  const int entry = functionMenu(editing ? kMenuEditing : kModeSchedule);
  if (entry == kFnUnmarkedDelete || entry == kFnIndividualDelete || entry == kFnToSecretArea ||
      entry == kFnToOpenArea || entry == kFnFileChange) {
    // These move key entries and records: an item loaded for a change (a
    // time without text leaves the whole menu open) would be stored over
    // whatever now stands where it stood.
    clearInput();
  }
  switch (entry) {
    case kFnUnmarkedDelete:
      deleteUnmarkedUpTo();
      break;
    case kFnDataItemEdit:
      editCurrentItem();
      break;
    case kFnIndividualDelete:
      deleteCurrentItem();
      break;
    case kFnDataItemCopy:
      return copyToDate(0);
    case kFnDateChange:
      return copyToDate(1);
    case kFnCode:
      if (functionMenuState.chosenCode != 0) {
        if (schedule.view != kViewInput && schedule.view != kViewSearchKey) {
          clearInput();
          clearListArea();
          openInput(-1);
        }
        insertCodeAtCursor(static_cast<uint8_t>(functionMenuState.chosenCode));
      }
      break;
    case kFnToSecretArea:
    case kFnToOpenArea:
      transferScheduleItem(entry == kFnToOpenArea);
      break;
    case kFnDataCommunication:
      return runScheduleDataCommunication();
    case kFnFileChange:
      reopenScheduleFiles();
      drawDayHeader(schedule.selectedDate);
      showSchedule();
      schedule.view = kViewDayList;
      break;
    default:
      // The entries whose operations are not part of this mode yet close the
      // menu and change nothing.
      break;
  }
  return 0;
}
