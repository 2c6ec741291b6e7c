// The PRINT menu and what it asks before a job: the titles, the items, the
// confirmation; and "PRESS ESC KEY TO CANCEL" while the job runs.
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "output/print.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "store/items.h"

namespace {

constexpr int kSelectionGlyph = 18;
// Both the size of the position array and the limit handed to the selection hook.
constexpr int kSelectionLimit = 100;
constexpr const char *kPrintPrompt = "   PRINT   ENTER(YES)/ESC(NO)";

void drawPrintWindow() {
  drawWindowFrame(286, 78, 538, 245, 224);
  printAtPixel(312, 227, "  P R I N T       ", kWhite, kCyan);
}

// Two choices at rows 10 and 12: 1 or 2, 0 for Esc.
int twoChoices(const char *first, const char *second) {
  drawPrintWindow();
  printAt(37, 10, first, kWhite, kBlack);
  printAt(37, 12, second, kWhite, kBlack);
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice)) {
      return 0;
    }
    int picked = 0;
    if (key == '1' || key == '2') {
      // The digit keys give their own value, so '2' becomes 2.
      picked = key - '0';
    } else if (key == 0) {
      // A zero key is handled as a mouse event. A click outside both lines leaves picked at 0 and
      // the loop waits for the next event.
      const ScreenPoint p = input.mousePosition;
      for (int k = 1; k <= 2; ++k) {
        // Choice k stands on text row 8 + 2k, which is 10 for the first and 12 for the second; the
        // band that takes a click is 14 pixels high.
        const int bottom = cellBottom(8 + 2 * k);
        if (p.x >= 237 && p.x <= 537 && p.y >= bottom && p.y <= bottom + 13) {
          picked = k;
        }
      }
    }
    if (picked != 0) {
      const int bottom = cellBottom(8 + 2 * picked);
      drawBox(287, bottom, 537, bottom + 13, kBlue, 1);
      // Drawn after the blue box, which would otherwise cover the text.
      printAt(37, 8 + 2 * picked, picked == 1 ? first : second, kWhite, kBlue);
      return picked;
    }
  }
}

// The confirmation and the cancel hint share this row, so the hint takes the place of the question
// when the job starts.
int promptRow() { return frameState.dataLines + 5; }

void showTitle(const char *title, int dataPanelShown) {
  if (dataPanelShown) {
    drawBox(143, frameState.workAreaBottom + 1, 266, 265, kCyan, 1);
    printAtPixel(200, 268, title, kWhite, kCyan);
  } else {
    drawBox(279, 267, 545, 286, kCyan, 1);
    printAtPixel(308, 268, title, kWhite, kCyan);
  }
}

// "MODE DATA PRINT    " and the print prompt: true for yes.
bool confirmPrint(int dataPanelShown) {
  showTitle("MODE DATA PRINT    ", dataPanelShown);
  printAt(36, promptRow(), kPrintPrompt, kWhite, kBlack);
  // Input that is neither yes nor no is ignored.
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (answersYes(key, choice)) {
      return true;
    }
    if (answersNo(key, choice)) {
      return false;
    }
  }
}

// Runs as the jobStarted hook, before the wait for a ready printer, so the user can see how to
// leave that wait.
void showCancelHint() {
  const int row = promptRow();
  drawBox(288, cellBottom(row), 545, cellBottom(row) + 13, kBlack, 1);
  printAt(40, row, "PRESS ESC KEY TO CANCEL", kWhite, kBlack);
}

// The default cancelRequested hook; keys other than Esc do not end the job.
bool escapePressed() { return readKey() == kKeyEsc; }

void showPrintError() { showErrorBox(kPrintErrorBox); }

// The questions come before the job is started, so Esc at one of them returns -1 with nothing sent
// to the printer.
int printCards(int mode, const PrintPickers &pickers) {
  const int what = twoChoices("1 SELECTED DATA ITEMS", "2 MODE DATA ITEMS");
  if (what == 0) {
    return -1;
  }
  int titles = 0;
  // Memos have no field titles, so the second question is left out and titles stays 0.
  if (mode != kModeMemo) {
    const int answer = twoChoices("1 INCLUDE TITLES", "2 DO NOT INCLUDE TITLES");
    if (answer == 0) {
      return -1;
    }
    titles = answer == 1;
  }
  if (what == 1) {
    static int positions[kSelectionLimit];
    int count = 0;
    // The null test must come first. A confirmed but empty selection also counts as nothing to
    // print.
    if (pickers.selectItems == nullptr ||
        pickers.selectItems(kPrintPrompt, kSelectionGlyph, positions, &count, kSelectionLimit) != 1 || count == 0) {
      return -1;
    }
    return printCardItems(mode, positions, count, titles);
  }
  // An empty data set returns before the question is asked.
  if (itemStore.itemCount == 0 || !confirmPrint(pickers.dataPanelShown)) {
    return -1;
  }
  return printCardItems(mode, nullptr, 0, titles);
}

int printDated(int mode, const PrintPickers &pickers) {
  const bool schedule = mode == kModeSchedule;
  // Both first choices are 15 characters long and so cover the same cells.
  const int what = twoChoices(schedule ? "1 ONE DATA ITEM" : "1 MONTH        ", "2 MODE DATA ITEMS");
  if (what == 1) {
    if (schedule) {
      int position = -1;
      // One item or one month prints as soon as it is picked; the yes or no question belongs to
      // the range below.
      return pickers.pickScheduleItem != nullptr && pickers.pickScheduleItem(&position) == 1
                 ? printScheduleItem(position)
                 : -1;
    }
    int year = 0, month = 0;
    return pickers.pickMonth != nullptr && pickers.pickMonth(&year, &month) == 1 ? printMonth(year, month) : -1;
  }
  if (what != 2 || pickers.readDateRange == nullptr) {
    return -1;
  }
  Date start, end;
  // The schedule flag asks for days as well; the Calendar uses just the year and month of the two
  // dates.
  if (pickers.readDateRange("MODE DATA PRINT    ", schedule, &start, &end) != 1 || !confirmPrint(0)) {
    return -1;
  }
  return schedule ? printScheduleRange(start, end) : printMonthRange(start.year, start.month, end.year, end.month);
}

}  // namespace

int printMenu(int mode, const PrintPickers &pickers) {
  // The hooks are global. Defaults fill the empty ones for this call, hooks the caller has set
  // stay in force, and the copy is put back before returning.
  const PrintHooks saved = printHooks;
  if (printHooks.cancelRequested == nullptr) {
    printHooks.cancelRequested = escapePressed;
  }
  if (printHooks.jobStarted == nullptr) {
    printHooks.jobStarted = showCancelHint;
  }
  if (printHooks.jobFailed == nullptr) {
    printHooks.jobFailed = showPrintError;
  }
  const int result = mode == kModeSchedule || mode == kModeCalendar ? printDated(mode, pickers)
                                                                    : printCards(mode, pickers);
  printHooks = saved;
  return result;
}
