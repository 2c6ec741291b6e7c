// "3 DATA COMMUNICATION" in the Calendar: MONTH (to transmit or to print)
// is picked on the month shown alone, paged month by month, and the mode is
// left for a receive or the all-data transmit that the main loop runs.
#include "comm/data_comm.h"
#include "frame/frame_state.h"
#include "schedule/calendar_mode_internal.h"
#include "schedule/schedule_mode.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

// The month offered is the first of the pair, shown alone so that the
// prompt below it covers no week; PgUp or Up and PgDn or Down page by one
// month within 1901 to 2099; Enter or Y takes it.
int pickMonth(int *year, int *month) {
  Date shown = monthOfPair(0);
  int result = -1;
  while (result < 0) {
    drawSingleMonth(shown);
    drawBox(279, 267, 545, 286, kCyan, 1);
    printAtPixel(308, 268, "CALENDAR", kWhite, kCyan);
    printAt(36, transmitPromptRow(), pickTexts.prompt, kWhite, kBlack);
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (answersNo(key, choice)) {
      result = 0;
    } else if (answersYes(key, choice)) {
      *year = shown.year;
      *month = shown.month;
      result = 1;
    } else if (key == kKeyPgUp || key == kKeyUp) {
      stepMonths(&shown, -1);
    } else if (key == kKeyPgDn || key == kKeyDown) {
      stepMonths(&shown, 1);
    }
  }
  return result;
}

void printCalendar() { printWithDatedPickers(kModeCalendar, nullptr, pickMonth); }

}  // namespace

int runCalendarDataCommunication() {
  // The months in memory go to their records first: a transmit reads them.
  savePair();
  // The FUNCTION window is not put back in this mode, and the narrower
  // DATA COMMUNICATION window would leave its right edge standing.
  drawPairWithSelection();
  DataCommunicationHooks hooks;
  hooks.pickMonth = pickMonth;
  hooks.print = printCalendar;
  const int result = dataCommunicationMenu(kModeCalendar, &hooks);
  if (result != kCommNothing) {
    clearSelection();  // the exchange may change the months: nothing is kept
    const int next = leaveCalendarMode(kModeCalendar);
    if (next != 0) {
      return next;
    }
    frameState.receiveRequested = 0;
    frameState.transmitAllRequested = 0;
  }
  drawCalendarFrame();
  drawCalendarTitleBar();
  drawPairWithSelection();
  return 0;
}
