// "3 DATA COMMUNICATION" in the Schedule: ONE DATA ITEM is picked in the day
// view, and the mode is left for a receive or the all-data transmit that the
// main loop runs.
#include "comm/data_comm.h"
#include "frame/frame_state.h"
#include "output/print.h"
#include "schedule/schedule_items.h"
#include "schedule/schedule_mode_internal.h"
#include "screen/graphics.h"
#include "screen/input.h"

namespace {

void redrawSchedule() {
  drawScheduleFrame();
  drawPanelTitle("D  A  T  A  ");
  showSchedule();
  schedule.view = kViewDayList;
}

// The day view with the prompt: the dates and the list move as in the mode;
// Enter or Y takes the item on the list's first row.
int pickItem(int *position) {
  redrawSchedule();
  for (;;) {
    printAt(36, transmitPromptRow(), pickTexts.prompt, kWhite, kBlack);
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (answersNo(key, choice)) {
      return 0;
    }
    if (answersYes(key, choice)) {
      if (schedule.currentItem >= 0) {
        *position = schedule.currentItem;
        return 1;
      }
      continue;
    }
    if (choice.scroll >= 1 && choice.scroll <= 4) {
      moveDateByScroll(choice.scroll);
    } else if (choice.scroll >= 11 && choice.scroll <= 14) {
      scrollList(choice.scroll);
    } else if (key == 0) {
      moveDateByClick(input.mousePosition);
    }
  }
}

void printSchedule() { printWithDatedPickers(kModeSchedule, pickItem, nullptr); }

}  // namespace

void printWithDatedPickers(int mode, int (*pickItem)(int *position), int (*pickMonth)(int *year, int *month)) {
  const PickTexts kept = pickTexts;
  pickTexts.prompt = "   PRINT   ENTER(YES)/ESC(NO)";
  PrintPickers pickers;
  pickers.pickScheduleItem = pickItem;
  pickers.pickMonth = pickMonth;
  pickers.readDateRange = readDateRange;
  printMenu(mode, pickers);
  pickTexts = kept;
}

int runScheduleDataCommunication() {
  DataCommunicationHooks hooks;
  hooks.pickScheduleItem = pickItem;
  hooks.print = printSchedule;
  const int result = dataCommunicationMenu(kModeSchedule, &hooks);
  if (result != kCommNothing) {
    // The exchange runs from the main loop on closed files.
    if (saveScheduleStore() == 0) {
      return kModeSchedule;
    }
    frameState.receiveRequested = 0;
    frameState.transmitAllRequested = 0;
  }
  redrawSchedule();
  return 0;
}
