#include "frame/pqdtool.h"

#include <cstdio>

#include "cardmodes/card_mode.h"
#include "comm/data_comm.h"
#include "comm/receive.h"
#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "platform/console.h"
#include "platform/data_lock.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "schedule/calendar_file.h"
#include "schedule/calendar_mode.h"
#include "schedule/schedule_mode.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "secret/secret.h"

namespace {

constexpr int kHandleTestFiles = 6;

// An empty file of a test name is what a start killed during the test
// leaves (the test files are never written); left alone, such files piled
// up until no name was free and the program no longer started.
bool leftTestFile(const char *name) {
  DosFindData found;
  return dosFindFirst(name, 0, &found) == kDosOk && found.size == 0 && (found.attribute & 0x10) == 0;
}

// Checks that six files can be open at once.  The names are the design's
// "@@@@0" .. "@@@@5"; a name the user already has is left alone and the
// next free one is used, so the test never truncates, deletes or writes
// through anything it did not create itself or a killed start left.  Each
// name goes again as soon as its file is open (the handle stays valid).
void testFileHandles() {
  static const char kLastCharacters[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int handles[kHandleTestFiles];
  int created = 0;
  int failure = 0;
  for (const char *next = kLastCharacters; *next != 0 && created < kHandleTestFiles; ++next) {
    char name[6];
    snprintf(name, sizeof name, "@@@@%c", *next);
    int error = dosCreateNew(name, kDosNormalAttribute, &handles[created]);
    if (error == kDosFileExists && leftTestFile(name) && dosDelete(name) == kDosOk) {
      error = dosCreateNew(name, kDosNormalAttribute, &handles[created]);
    }
    if (error == kDosFileExists) {
      continue;
    }
    if (error != 0) {
      failure = error;
      break;
    }
    dosDelete(name);
    ++created;
  }
  if (failure == 0 && created < kHandleTestFiles) {
    failure = kDosTooManyOpenFiles;
  }
  for (int i = 0; i < created; ++i) {
    dosClose(handles[i]);
  }
  if (failure == kDosAccessDenied) {
    fatalExit(5);
  } else if (failure != 0) {
    fatalExit(3);
  }
}

// Another pqdtool (or a pqdutil that writes) works on this data directory:
// the box says so and the program ends before it opens a file.  A
// directory where no lock file can be made is left to the checks below.
void refuseDataInUse() {
  constexpr int kDataInUseBox = 11;
  constexpr int kDataInUseExit = 6;
  int holder = 0;
  if (dataLockTakeRun(dosDataDirectory(), &holder) != 1) {
    return;
  }
  showErrorBox(kDataInUseBox);
  fatalExit(kDataInUseExit);
}

void startUp() {
  input.mousePosition = {300, 200};
  copyVectorsOut(0x0B, 2, frameState.serialVectorCopy);
  buildIconLabels(kWhite, kBlue);
  installCriticalErrorHandling();
  enterGraphicsMode();
  readSettings();
  keyboardSetCharacterCode(systemSettings.characterCode);
  if (systemSettings.mouseInUse != 0 && mouseInit() != 0) {
    systemSettings.mouseInUse = 0;
  }
  showTitleBox();
  hostPresent();
  refuseDataInUse();
  testFileHandles();
  setScreenGeometry();
  installScreenFont();
  buildScrollStrip();
  drawMainScreen(kWhite, kBlue, systemSettings.functionKeyDisplay);
  if (allocateWorkAreas() != 0) {
    fatalExit(2);
  }
}

[[noreturn]] void shutDown() {
  if (systemSettings.mouseInUse != 0) {
    mouseShutdown();
  }
  leaveGraphicsMode();
  restoreCriticalErrorHandling();
  consoleWrite("\x1b[37m");
  consoleWrite("\x1b[2J");
  consoleFlush();
  freeWorkAreas();
  restoreSerialVectors();
  hostExit(0);
}

// The mode of the first choice; *atOnce when a key Esc without the bar ends
// the program before anything is highlighted.
int firstChoice(bool *atOnce) {
  *atOnce = false;
  for (;;) {
    MenuChoice choice;
    KeyCode key = nextMenuEvent(&choice);
    if (systemSettings.functionKeyDisplay != 1 && key != 0) {
      if (key == kKeyEsc) {
        *atOnce = true;
        return kModeLeave;
      }
      continue;
    }
    if (choice.mode >= 1 && choice.mode <= 7) {
      return choice.mode;
    }
  }
}

void runMode(int mode) {
  // The column's labels follow the mode: INSERT SET in the Memo, the
  // SCH. ALARM box in the Schedule only.
  drawCommandColumn(kWhite, kBlue, -1);
  switch (mode) {
    case kModeTelephone:
    case kModeBusinessCard:
    case kModeMemo:
      frameState.currentMode = static_cast<int16_t>(runCardMode(mode));
      break;
    case kModeSecret:
      frameState.currentMode = static_cast<int16_t>(runSecretArea());
      break;
    case kModeSchedule:
      frameState.currentMode = static_cast<int16_t>(runScheduleMode());
      break;
    case kModeCalendar:
      frameState.currentMode = static_cast<int16_t>(runCalendarMode());
      break;
    default: runPlaceholderMode(); break;
  }
}

}  // namespace

static void highlightModeOf(int mode) {
  int shown = mode == kModeSecret ? kModeTelephone : mode;
  highlightModeIcon(shown, frameState.highlightedModeIcon);
  frameState.highlightedModeIcon = shown;
}

void runPlaceholderMode() {
  // The previous mode's panels would otherwise stand under another icon.
  drawBox(0, frameState.workAreaBottom - 1, 547, 299, kGrey, 1);
  drawBox(0, 300, 290, 316, kGrey, 1);
  highlightModeOf(frameState.currentMode);
  if (input.keyBarPage != 2) {
    input.keyBarPage = 2;
    drawKeyBar(2, kWhite, kCyan);
  }
  for (;;) {
    MenuChoice choice;
    nextMenuEvent(&choice);
    if (choice.mode >= 1 && choice.mode <= 7) {
      frameState.currentMode = choice.mode;
      return;
    }
  }
}

void pqdtoolMain() {
  startUp();
  reportSink = showReportedEvent;
  calendarReporting.diskError = reportDiskError;
  calendarReporting.showMessage = showErrorBox;
  installExchangeReporting();
  frameState.highlightedModeIcon = 0;
  bool atOnce = false;
  int mode = firstChoice(&atOnce);
  if (atOnce) {
    shutDown();
  }
  highlightModeOf(mode);
  frameState.currentMode = mode;
  if (mode != kModeLeave) {
    input.keyBarPage = 2;
    drawKeyBar(2, kWhite, kCyan);
  }
  while (frameState.currentMode != kModeLeave) {
    runMode(frameState.currentMode);
    // A mode that asked for a receive or the all-data transmit has saved
    // its files and returned; the exchange runs here, once, and the mode it
    // leaves current starts again.
    if (frameState.receiveRequested == 1) {
      runRequestedReceive();
      restoreSerialVectors();
    }
    if (frameState.transmitAllRequested == 1) {
      runRequestedTransmitAll();
      restoreSerialVectors();
    }
  }
  shutDown();
}
