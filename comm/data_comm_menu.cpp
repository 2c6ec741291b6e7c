// The DATA COMMUNICATION menu and the TRANSMIT menu with what they ask
// before a transmit: a confirmation, or a range of dates.
#include <cstring>

#include "comm/data_comm.h"
#include "comm/line_parameters.h"
#include "comm/serial_driver.h"
#include "frame/frame_state.h"
#include "schedule/calendar_file.h"
#include "schedule/date_entry.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"

namespace {

// Pixel edges of the menu window. y grows upwards, so kTop is larger than kBottom.
constexpr int kLeft = 286, kBottom = 78, kRight = 538, kTop = 245, kTitleBottom = 224;

void drawWindow(const char *title) {
  drawWindowFrame(kLeft, kBottom, kRight, kTop, kTitleBottom);
  printAtPixel(312, 227, title, kWhite, kCyan);
}

// A menu of up to four lines at rows 10, 12, 14, 16: the line chosen by its
// digit or a click, highlighted; 0 for Esc.  offered[k] says whether line k
// + 1 may be chosen.
int chooseLine(const char *const *lines, const bool *offered, int count) {
  for (int k = 0; k < count; ++k) {
    // A line that is not offered is not printed, but it keeps its number and row, so the others do
    // not move up.
    if (lines[k] != nullptr && offered[k]) {
      printAt(37, 10 + 2 * k, lines[k], kWhite, kBlack);
    }
  }
  // Leaves only on Esc or on a line that is offered; other events are swallowed.
  for (;;) {
    MenuChoice choice;
    KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice)) {
      return 0;
    }
    int picked = 0;
    // Digits count from 1, so '3' gives picked = 3. Key code 0 means the event brought no key, and
    // the mouse position is then tested against the rows.
    if (key >= '1' && key < '1' + count) {
      picked = key - '0';
    } else if (key == 0) {
      ScreenPoint p = input.mousePosition;
      for (int k = 0; k < count; ++k) {
        int bottom = cellBottom(10 + 2 * k);
        if (p.x >= 237 && p.x <= 537 && p.y >= bottom && p.y <= bottom + 13) {
          picked = k + 1;
        }
      }
    }
    // The test for 0 must come first, since offered[picked - 1] would otherwise read before the
    // array.
    if (picked == 0 || !offered[picked - 1]) {
      continue;
    }
    int bottom = cellBottom(8 + 2 * picked);
    drawBox(287, bottom, 537, bottom + 13, kBlue, 1);
    printAt(37, 8 + 2 * picked, lines[picked - 1], kWhite, kBlue);
    return picked;
  }
}

void showConfirmTitle(const char *title, int dataPanelShown) {
  if (dataPanelShown) {
    // The panel reaches lower on the screen when the list does not have 17 lines, so the box
    // starts at 23 instead of 51.
    drawBox(143, frameState.listLines == 17 ? 51 : 23, 266, 265, kCyan, 1);
    printAtPixel(200, 268, title, kWhite, kCyan);
  } else {
    drawBox(279, 267, 545, 286, kCyan, 1);
    printAtPixel(308, 268, title, kWhite, kCyan);
  }
}

// One field of a date typed at (column, row) with the date fields' digit
// rules, accepted with DATE TIME; -1 when Esc or a mode choice cancelled.
// A value of 0 (nothing typed) comes back as 0 and is asked again.
int readField(int form, int column, int row, int year, int month) {
  for (;;) {
    DateField field;
    field.form = static_cast<int16_t>(form);
    field.column = static_cast<int16_t>(column);
    field.row = static_cast<int16_t>(row);
    field.year = static_cast<int16_t>(year);
    field.month = static_cast<int16_t>(month);
    // Blanks the field on each pass, four cells for a year and two otherwise, so digits from a
    // cleared or refused entry do not stay visible.
    printAt(column, row, form == kDateFieldYear ? "    " : "  ", kWhite, kBlack);
    MenuChoice choice;
    setTextCursorVisible(1);
    readDateField(&field, &choice);
    setTextCursorVisible(0);
    // CLEAR starts the same field again with a fresh DateField; any command other than DATE TIME
    // gives up the whole date.
    if (choice.command == kCommandClear) {
      continue;
    }
    if (choice.command != kCommandDateTime) {
      return -1;
    }
    return dateFieldValue(field);
  }
}

// A date on a row: year, month and (withDay) day, each asked again until it
// can be; false when cancelled.
bool readDateRow(int row, bool withDay, Date *date) {
  // The three prompts share column 41 and are five characters wide, so each one covers the one
  // before; blanks remove the last when the date is complete.
  printAt(41, row, " YEAR", kWhite, kBlack);
  int year;
  do {
    year = readField(kDateFieldYear, 47, row, 0, 0);
    if (year < 0) {
      return false;
    }
    // One or two typed digits are taken as a short year and moved up by kYearBase. A 0 is left as
    // it is, fails the range test below and is asked again.
    if (year > 0 && year < 100) {
      year += kYearBase;
    }
  } while (year < kFirstYear || year > kLastYear);
  printAt(52, row, "-", kWhite, kBlack);
  printAt(41, row, "MONTH", kWhite, kBlack);
  int month;
  do {
    month = readField(kDateFieldMonth, 54, row, year, 0);
    if (month < 0) {
      return false;
    }
  } while (month < 1 || month > 12);
  // Without a day the date stands for the first of the month, so two dates in the same month
  // compare as equal.
  int day = 1;
  if (withDay) {
    printAt(57, row, "-", kWhite, kBlack);
    printAt(41, row, "  DAY", kWhite, kBlack);
    do {
      day = readField(kDateFieldDay, 59, row, year, month);
      // Checked before the range test, because -1 is also below 1 and the loop would otherwise ask
      // again instead of cancelling.
      if (day < 0) {
        return false;
      }
    } while (day < 1 || day > monthLength(year, month));
  }
  printAt(41, row, "     ", kWhite, kBlack);
  *date = Date{static_cast<int16_t>(year), static_cast<int16_t>(month), static_cast<int16_t>(day)};
  return true;
}

}  // namespace

int readDateRange(const char *title, int withDay, Date *start, Date *end) {
  showConfirmTitle(title, 0);
  drawBox(279, frameState.listLines == 17 ? 51 : 23, 545, 265, kBlack, 1);
  printAt(35, 7, "START", kWhite, kBlack);
  printAt(35, 9, "  END", kWhite, kBlack);
  // The || keeps the END row from being asked once START was cancelled. *start may already be
  // filled when 0 is returned, so callers use the dates only after a 1.
  if (!readDateRow(7, withDay, start) || !readDateRow(9, withDay, end)) {
    return 0;
  }
  return compareDates(*start, *end) >= 0 ? 1 : 0;
}

namespace {

// The transmit of a TRANSMIT menu choice, in its progress window.
int runChoice(int mode, int choice, const DataCommunicationHooks *hooks) {
  // Nothing is sent here. The flag and the result code make the mode save its files and return,
  // and runRequestedTransmitAll does the work later.
  if (choice == 3) {
    if (confirmTransmit("ALL DATA TRANSMIT  ", hooks->dataPanelShown)) {
      frameState.transmitAllRequested = 1;
      return kCommTransmitAll;
    }
    return kCommNothing;
  }
  // Relies on the card modes having consecutive ids from kModeTelephone to kModeMemo.
  bool cards = mode >= kModeTelephone && mode <= kModeMemo;
  if (choice == 1) {
    if (cards && hooks->selectItems != nullptr) {
      SelectionList list;
      // The progress window is drawn only after the picker has confirmed, so a cancelled pick
      // leaves no window behind.
      if (hooks->selectItems(&list) == 1 && list.count > 0) {
        drawTransmitWindow();
        transmitSelectedItems(mode, &list);
      }
    } else if (mode == kModeSchedule && hooks->pickScheduleItem != nullptr) {
      int position = -1;
      if (hooks->pickScheduleItem(&position) == 1) {
        drawTransmitWindow();
        transmitScheduleItem(position);
      }
    } else if (mode == kModeCalendar && hooks->pickMonth != nullptr) {
      int year = 0, month = 0;
      if (hooks->pickMonth(&year, &month) == 1) {
        drawTransmitWindow();
        transmitMonth(year, month);
      }
    }
  } else if (cards) {
    if (confirmTransmit("MODE DATA TRANSMIT ", hooks->dataPanelShown)) {
      drawTransmitWindow();
      transmitModeItems(mode);
    }
  } else {
    // Only SCHEDULE asks for days; CALENDAR gives withDay = 0 and gets whole months. A valid range
    // still needs the confirmation before anything is sent.
    Date start, end;
    if (readDateRange("MODE DATA TRANSMIT ", mode == kModeSchedule, &start, &end) == 1 &&
        confirmTransmit("MODE DATA TRANSMIT ", 0)) {
      drawTransmitWindow();
      if (mode == kModeSchedule) {
        transmitScheduleRange(start, end);
      } else {
        transmitCalendarRange(start, end);
      }
    }
  }
  // Choices 1 and 2 both end here, whether something was sent, the user cancelled or the hook was
  // null.
  restoreSerialVectors();
  return kCommNothing;
}

int transmitMenu(int mode, const DataCommunicationHooks *hooks) {
  drawWindow("  T R A N S M I T ");
  const char *first = mode == kModeSchedule   ? "1 ONE DATA ITEM"
                      : mode == kModeCalendar ? "1 MONTH        "
                                              : "1 SELECTED DATA ITEMS";
  const char *lines[3] = {first, "2 MODE DATA ITEMS", "3 ALL DATA ITEMS"};
  const bool offered[3] = {true, true, true};
  int choice = chooseLine(lines, offered, 3);
  return choice == 0 ? kCommNothing : runChoice(mode, choice, hooks);
}

}  // namespace

PickTexts pickTexts;

int transmitPromptRow() { return frameState.dataLines + 5; }

int transmitPromptClick(ScreenPoint point) {
  // "YES" and "NO" inside " TRANSMIT  ENTER(YES)/ESC(NO)" at column 36.
  const int bottom = cellBottom(transmitPromptRow());
  if (point.y < bottom || point.y > bottom + 13) {
    return -1;
  }
  // Cells are 8 pixels wide. "YES" begins 17 characters into the prompt, so it covers columns 53
  // to 55, x 424 to 447; "NO" begins at 26 and covers x 496 to 511. These offsets must change
  // together with the text of kTransmitPrompt.
  if (point.x >= (36 + 17) * 8 && point.x < (36 + 20) * 8) {
    return 1;
  }
  if (point.x >= (36 + 26) * 8 && point.x < (36 + 28) * 8) {
    return 0;
  }
  return -1;
}

int confirmTransmit(const char *title, int dataPanelShown) {
  showConfirmTitle(title, dataPanelShown);
  printAt(36, transmitPromptRow(), kTransmitPrompt, kWhite, kBlack);
  for (;;) {
    MenuChoice choice;
    KeyCode key = nextMenuEvent(&choice);
    // The mouse position counts only for an event without a key; otherwise a key pressed while the
    // pointer rests on YES would confirm.
    const int clicked = key == 0 ? transmitPromptClick(input.mousePosition) : -1;
    if (answersYes(key, choice) || clicked == 1) {
      return 1;
    }
    if (answersNo(key, choice) || clicked == 0) {
      return 0;
    }
  }
}

int dataCommunicationMenu(int mode, const DataCommunicationHooks *hooks) {
  // An empty set of hooks stands in for a null pointer, so the code below and in runChoice can
  // test single hooks without testing the pointer first.
  static const DataCommunicationHooks kNoHooks;
  if (hooks == nullptr) {
    hooks = &kNoHooks;
  }
  drawWindow("DATA COMMUNICATION");
  const char *lines[4] = {"1 TRANSMIT", "2 RECEIVE", "3 SET HARDWARE PARAMETERS", "4 PRINT"};
  // RECEIVE needs a nonzero dataInState and PRINT needs its hook. chooseLine hides and refuses
  // lines that are not offered.
  const bool offered[4] = {true, frameState.dataInState != 0, true, hooks->print != nullptr};
  switch (chooseLine(lines, offered, 4)) {
    case 1:
      return transmitMenu(mode, hooks);
    case 2:
      // Only the request is recorded here; the mode has to save its files before the receive takes
      // over.
      frameState.receiveRequested = 1;
      return kCommReceive;
    case 3:
      runLineParameterScreen(mode == kModeCalendar);
      return kCommNothing;
    case 4:
      hooks->print();
      return kCommNothing;
    default:
      return kCommNothing;
  }
}

void runRequestedTransmitAll() {
  frameState.transmitAllRequested = 0;
  drawAllDataWindow();
  // Starts as the current mode, which therefore stays current if the transmit does not change
  // lastMode.
  int lastMode = frameState.currentMode;
  transmitAllData(&lastMode);
  frameState.currentMode = static_cast<int16_t>(lastMode);
}
