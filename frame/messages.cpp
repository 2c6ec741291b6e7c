/*
 * Puts numbered messages in front of the user and carries out the exit that undoes the machine
 * changes made at start. A ReportEvent from the data layer arrives through reportSink at
 * showReportedEvent, which passes it to a box or to fatalExit. Each box runs its own event loop
 * until an accepted choice, then uses messageHooks to bring the mode beneath back in step,
 * skipping hooks left null.
 */
#include "frame/messages.h"

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/settings.h"
#include "platform/console.h"
#include "platform/host.h"
#include "screen/graphics.h"
#include "screen/input.h"

MessageHooks messageHooks;
int lastErrorBoxShown = -1;

namespace {

// The exit code is the index. Code 1 has an empty text, so it ends the program without a message.
const char *const kFatalTexts[] = {
    "",
    "",
    "MEMORY ERROR !",
    "Change BUFFERS and FILES values in CONFIG.SYS file.",
    "OPEN ERROR !",
    "WRITE PROTECT ERROR !",
    "DATA IN USE !",
};

// Callers pass bare indexes (pqdtool uses 11 for DATA IN USE), so inserting or reordering entries
// changes what they show.
const char *const kErrorBoxTexts[] = {
    "FILE NOT FOUND !!     ",
    "NOT READY ERROR !!    ",
    "WRITE PROTECT ERROR !!",
    "READ ERROR !!         ",
    "WRITE ERROR !!        ",
    "OPEN ERROR !!         ",
    "DATA FULL !!",
    "DISK FULL !!          ",
    "Invalid drive or file name.",
    "CALENDAR FULL !!",
    "PRINT ERROR !!",
    "DATA IN USE !!",
};

constexpr int kCursorSlot = 1;

// Reads the setting itself because pqdtool can show a box before setScreenGeometry has run.
int boxBottom() { return systemSettings.functionKeyDisplay == 1 ? 51 : 23; }

void clearEditExtent() {
  if (messageHooks.clearEditExtent != nullptr) {
    messageHooks.clearEditExtent();
  }
}

// Whatever links the message boxes shows the data layer's reports in them
// from the start, as the program always did; resetMessages puts them back.
[[maybe_unused]] const bool kBoxesReport = (reportSink = showReportedEvent, true);

}  // namespace

void resetMessages() {
  messageHooks = MessageHooks{};
  lastErrorBoxShown = -1;
  reportSink = showReportedEvent;
}

void fatalExit(int code) {
  if (code == 0) {
    return;
  }
  if (systemSettings.mouseInUse != 0) {
    mouseShutdown();
  }
  // Graphics mode ends before the text is written, so the message lands on the text screen.
  leaveGraphicsMode();
  restoreCriticalErrorHandling();
  restoreSerialVectors();
  // A negative code or one past the table still exits, just without a text.
  if (code > 0 && code < static_cast<int>(sizeof kFatalTexts / sizeof kFatalTexts[0])) {
    consoleWrite(kFatalTexts[code]);
  }
  consoleFlush();
  hostExit(1);
}

void showReportedEvent(const ReportEvent &event) {
  const bool fromCall = event.operation != 0;
  if (fromCall) {
    saveTextCursor(kCursorSlot);
  }
  if (event.kind == kReportFatal) {
    fatalExit(event.exitText);
  } else {
    showErrorBox(event.kind);
  }
  if (fromCall) {
    restoreTextCursor(kCursorSlot);
  }
}

void showErrorBox(int number) {
  if (number < 0 || number >= static_cast<int>(sizeof kErrorBoxTexts / sizeof kErrorBoxTexts[0])) {
    return;
  }
  lastErrorBoxShown = number;
  hostNoteBox(number);
  int bottom = boxBottom();
  // The lower edge drops from 51 to 37, or from 23 to 9, making the box 14 taller in the Calendar.
  if (frameState.currentMode == kModeCalendar) {
    bottom -= 14;
  }
  drawBox(280, bottom, 545, 265, kBlack, 1);
  printAt(36, 6, kErrorBoxTexts[number], kWhite, kBlack);
  // Only the leave choice closes the box; other input is swallowed.
  for (;;) {
    MenuChoice choice;
    nextMenuEvent(&choice);
    if (choice.mode == kModeLeave) {
      break;
    }
  }
  bool cardMode = frameState.currentMode == kModeTelephone || frameState.currentMode == kModeBusinessCard;
  if (cardMode && frameState.dataInState != 0 && messageHooks.discardDataInput != nullptr) {
    messageHooks.discardDataInput();
  }
  clearEditExtent();
  printAt(35, 6, "                               ", kWhite, kBlack);
  if (frameState.currentMode == kModeSchedule && messageHooks.redrawSchedule != nullptr) {
    messageHooks.redrawSchedule();
  }
}

// Returns the chosen mode (1 to 7), 0 for clear, the typed character (32 to 127), 141 for combine,
// or -1 for Left, Right or a bad number.
int showNotFoundBox(int number) {
  static const char *const texts[] = {"", "DATA ITEM NOT FOUND !!", "DATA ITEM NOT FOUND NO RECORD !",
                                      "THAT TIME ALREADY       "};
  if (number < 1 || number > 3) {
    return -1;
  }
  setTextCursorVisible(0);
  bool schedule = frameState.currentMode == kModeSchedule;
  int bottom = boxBottom();
  int top = schedule ? 251 : 265;
  int row = schedule ? 7 : 6;
  // In the Schedule the cleared strip spans 251 to 224, two text rows, so the second line of
  // message 3 goes too; elsewhere 265 to 252 covers one.
  int textRowsBottom = schedule ? 224 : 252;
  drawBox(280, bottom, 545, top, kBlack, 1);
  printAt(36, row, texts[number], kWhite, kBlack);
  if (number == 3) {
    printAt(36, row + 1, "SET FOR SCHEDULE ALARM !", kWhite, kBlack);
  }
  auto clearTextRows = [&] { drawBox(280, textRowsBottom, 545, top, kBlack, 1); };
  int result = -1;
  for (;;) {
    MenuChoice choice;
    KeyCode key = nextMenuEvent(&choice);
    if (choice.mode >= 1 && choice.mode <= 7) {
      clearTextRows();
      clearEditExtent();
      result = choice.mode;
      break;
    }
    if (choice.command == kCommandClear) {
      clearTextRows();
      clearEditExtent();
      result = 0;
      break;
    }
    // The edit extent is kept here, unlike on the other ways out, because input resumes in the
    // existing text.
    if (key == kKeyLeft || key == kKeyRight) {
      clearTextRows();
      if (messageHooks.returnToInput != nullptr) {
        messageHooks.returnToInput(number);
      }
      result = -1;
      break;
    }
    bool combineMode = frameState.currentMode == kModeTelephone || frameState.currentMode == kModeBusinessCard;
    bool combine = combineMode && choice.command == kCommandCombine;
    if ((key >= 32 && key <= 127) || combine) {
      clearTextRows();
      clearEditExtent();
      if (messageHooks.startNewSearchLine != nullptr) {
        messageHooks.startNewSearchLine();
      }
      result = combine ? 141 : key;
      break;
    }
  }
  setTextCursorVisible(1);
  return result;
}
