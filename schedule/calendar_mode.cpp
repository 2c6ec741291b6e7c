// The Calendar mode: start, the loop of input events, and leaving.
#include "schedule/calendar_mode.h"

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "store/file_names.h"
#include "schedule/calendar_marks.h"
#include "schedule/calendar_mode_internal.h"
#include "schedule/schedule_items.h"
#include "schedule/schedule_mode.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"

// Runs the Calendar from entry to leaving. runCalendarMode calls startMode, then hands each input
// event to dispatch until a nonzero mode number comes back; 0 means stay. openCalendarData reads
// the schedule keys of both areas and opens the calendar file, while leaveCalendarMode stores the
// months on show, writes the file and closes it. The pair, the selection and the key counts are
// held in calendarMode between these calls.
CalendarModeState calendarMode;

void resetCalendarMode() { calendarMode = CalendarModeState{}; }

namespace {

constexpr int kLeave = 7;
constexpr int kRightStripLeft = 272, kRightStripRight = 546;
constexpr const char *kSecretScheduleData = kSecretDataFiles[kModeSchedule - 1];
constexpr const char *kSecretScheduleMark = kSecretMarkFiles[kModeSchedule - 1];

void highlightOwnIcon() {
  highlightModeIcon(kModeCalendar, frameState.highlightedModeIcon);
  frameState.highlightedModeIcon = kModeCalendar;
}

// The pair the mode opens with.
void choosePair(bool fromSchedule) {
  CalendarModeState &mode = calendarMode;
  // A kept year of 0 means nothing was kept. Only a visit from the Schedule brings back the old
  // selection, or places today when there is none; from elsewhere the pair starts at today and no
  // day is placed.
  if (fromSchedule && mode.kept.year != 0) {
    setPairStart(mode.kept);
    if (!placeSelection(mode.kept)) {
      clearSelection();
    }
    return;
  }
  const Date today = todayDate();
  setPairStart(today);
  if (fromSchedule) {
    placeSelection(today);
  }
}

void startMode() {
  // Must be read before highlightOwnIcon, which overwrites highlightedModeIcon with this mode.
  const bool fromSchedule = frameState.highlightedModeIcon == kModeSchedule;
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  messageHooks = MessageHooks{};
  calendarMode.writeFailed = 0;
  openCalendarData();
  highlightOwnIcon();
  drawCalendarFrame();
  choosePair(fromSchedule);
  Date week = monthOfPair(0);
  selectedDate(&week);
  drawCalendarWeek(week);
  drawPairWithSelection();
  drawKeyBarOfState(itemStore.secretSwitch);
}

// The selection is kept for the next visit; the files are written and
// closed.  0 when the mode stays open after a failed write.
}  // namespace

int leaveCalendarMode(int next) {
  savePair();
  // Only the first failed write keeps the mode open. writeFailed then stays set until startMode
  // clears it, so a second attempt leaves even if the write fails again.
  if (writeCalendarFile() != 0 && calendarMode.writeFailed == 0) {
    // The highlights are still in memory: the user may try again.
    calendarMode.writeFailed = 1;
    drawPairWithSelection();
    return 0;
  }
  Date selected;
  if (selectedDate(&selected)) {
    calendarMode.kept = selected;
  } else {
    calendarMode.kept = Date{0, 0, 0};
  }
  if (next == kModeSchedule) {
    handScheduleDate();
  }
  closeCalendarData();
  if (systemSettings.functionKeyDisplay == 1) {
    drawBox(kRightStripLeft, 35, kRightStripRight, 49, kGrey, 1);
  }
  return next;
}

namespace {

int obeyModeChoice(int mode) {
  // Choosing the Calendar while in it drops the selection first; with no day selected it pages two
  // months on.
  if (mode == kModeCalendar) {
    if (calendarMode.selectedDay != 0) {
      deselect();
    } else {
      pageBy(2);
    }
    return 0;
  }
  if (mode == kModeSecret) {
    return 0;
  }
  // While dataInState is not 0, a request to leave the program only toggles the indicator and the
  // mode goes on.
  if (mode == kLeave && frameState.dataInState != 0) {
    toggleInIndicator();
    return 0;
  }
  return leaveCalendarMode(mode);
}

int obeyCommand(int command) {
  switch (command) {
    case kCommandClear:
      return runCalendarDateEntry();
    case kCommandInOut:
      toggleInIndicator();
      return 0;
    case kCommandFunction:
      return runCalendarFunction();
    case kCommandSet:
      toggleSelectedHighlight();
      return 0;
    default:
      return 0;
  }
}

int obeyScroll(int scroll) {
  switch (scroll) {
    case 11: pageBy(-2); break;
    case 12: moveSelection(-7); break;
    case 13: moveSelection(7); break;
    case 14: pageBy(2); break;
    default: break;
  }
  return 0;
}

// The menu choice outranks the raw key: a mode first, then a command, then a scroll button, and
// last the arrows, Shift-F1 and digits. A key of 0 means the choice came without a key, and only
// then is the box or button flashed.
int dispatch(KeyCode key, const MenuChoice &choice) {
  if (choice.mode != 0) {
    return obeyModeChoice(choice.mode);
  }
  if (choice.command != 0) {
    if (key == 0) {
      flashCommandBox(choice.command);
    }
    return obeyCommand(choice.command);
  }
  if (choice.scroll != 0) {
    if (key == 0) {
      flashScrollButton(choice.scroll);
    }
    return obeyScroll(choice.scroll);
  }
  if (key == kKeyRight) {
    moveSelection(1);
  } else if (key == kKeyLeft) {
    moveSelection(-1);
  } else if (key == kKeyShiftF1) {
    return runCalendarDateEntry();
  } else if (key >= '0' && key <= '9') {
    typeDayDigit(key - '0');
  }
  return 0;
}

}  // namespace

// The secret switch swaps the two pairs of paths: when it is set, the secret files are the area's
// own and the data set's files are the other area's. Both counts start at 0 and stay there when
// their memory area is null. The result tells only how reading the own schedule went.
int openCalendarData() {
  calendarMode.otherKeyCount = 0;
  calendarMode.ownKeyCount = 0;
  const bool secret = itemStore.secretSwitch != 0;
  // The schedule of the area in use is only read, as the other area's is:
  // what the Schedule has to finish or mend it does when it opens the pair.
  int read = 0;
  if (storeAreas.indexArea != nullptr) {
    int kept = 0;
    read = readScheduleKeys(secret ? kSecretScheduleData : dataSetPath(kFileSch),
                            secret ? kSecretScheduleMark : dataSetPath(kFileSmk), storeAreas.indexArea,
                            kIndexAreaSize, &kept, true);
    calendarMode.ownKeyCount = kept;
  }
  if (frameState.scratch != nullptr) {
    calendarMode.otherKeyCount =
        readOtherAreaKeys(secret ? dataSetPath(kFileSch) : kSecretScheduleData,
                          secret ? dataSetPath(kFileSmk) : kSecretScheduleMark, frameState.scratch, kIndexAreaSize);
  }
  setCalendarPath(dataSetPath(kFileCal));
  openCalendarFile();
  return read;
}

void closeCalendarData() { closeCalendarFile(); }

// Moves the highlight arrays into the month records in memory. leaveCalendarMode needs this before
// writeCalendarFile, which stores the records and knows nothing of the arrays.
void savePair() {
  saveMonthPair(calendarMode.first.year, calendarMode.first.month, calendarMode.highlights[0],
                calendarMode.highlights[1]);
}

int runCalendarMode() {
  startMode();
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    const int next = dispatch(key, choice);
    if (next != 0) {
      setTextCursorVisible(0);
      return next;
    }
  }
}
