// The SET HARDWARE PARAMETERS screen over the line parameters.
#include "comm/line_parameters.h"
#include "frame/frame_state.h"
#include "frame/settings.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "screen/keys.h"

namespace {

// Rows count from 1 in the functions below and the tables from 0, hence the row - 1 at the table
// lookups.
constexpr int kRows = 3;
const char *const kLabels[kRows] = {" PARITY    ", " BIT LENGTH", " B P S     "};
// The texts are padded to one width, so a new value printed over the old one leaves none of its
// letters behind.
const char *const kParityTexts[] = {"EVEN NUMBER", "ODD NUMBER ", "NON PARITY "};
const char *const kBitTexts[] = {"7 BIT", "8 BIT"};
const char *const kBpsTexts[] = {"1200", "2400", "4800", "9600"};
// These must match the filled entries of kChoices: drawChoiceLines prints that many, and a larger
// count would reach a null text.
const int kChoiceCounts[kRows] = {3, 2, 4};

struct Choice {
  int column, row;
  const char *text;
};
const Choice kChoices[kRows][4] = {
    {{36, 18, "1: EVEN NUMBER"}, {52, 18, "2: ODD NUMBER "}, {36, 19, "3: NON PARITY "}, {0, 0, nullptr}},
    {{36, 18, "1: 7 BIT"}, {52, 18, "2: 8 BIT"}, {0, 0, nullptr}, {0, 0, nullptr}},
    {{36, 18, "1: 1200"}, {52, 18, "2: 2400"}, {36, 19, "3: 4800"}, {52, 19, "4: 9600"}},
};

int16_t *valueOf(LineParameters *working, int row) {
  return row == 1 ? &working->parity : row == 2 ? &working->bitLength : &working->bps;
}

// The value is used as an index without a check, so parity must be 1 to 3, bitLength 1 or 2 and
// bps 1 to 4.
const char *valueText(const LineParameters &working, int row) {
  switch (row) {
    case 1: return kParityTexts[working.parity - 1];
    case 2: return kBitTexts[working.bitLength - 1];
    default: return kBpsTexts[working.bps - 1];
  }
}

// Rows 1, 2 and 3 land on text rows 8, 10 and 12.
int textRow(int row) { return row * 2 + 6; }

void drawLabel(int row, bool current) { printAt(39, textRow(row), kLabels[row - 1], kWhite, current ? kCyan : kBlack); }

void drawValue(const LineParameters &working, int row) { printAt(53, textRow(row), valueText(working, row), kWhite, kBlack); }

void drawChoiceLines(int row) {
  // The rows differ in their number of choices, so the strip is blanked first; otherwise the
  // second line of B P S would stay on under BIT LENGTH.
  drawBox(279, 70, 545, 98, kBlack, 1);
  for (int i = 0; i < kChoiceCounts[row - 1]; ++i) {
    const Choice &choice = kChoices[row - 1][i];
    printAt(choice.column, choice.row, choice.text, kWhite, kBlack);
  }
}

void drawScreen(const LineParameters &working, int current, bool calendarLayout, bool cardDataPanel) {
  int bottom = calendarLayout ? 36 : (systemSettings.functionKeyDisplay != 0 ? 51 : 23);
  drawBox(279, bottom, 545, 265, kBlack, 1);
  if (cardDataPanel) {
    drawBox(143, bottom, 266, 265, kCyan, 1);
  }
  printAt(36, 6, "*** SET HARDWARE PARAMETERS ***", kWhite, kBlack);
  for (int row = 1; row <= kRows; ++row) {
    drawLabel(row, row == current);
    printAt(50, textRow(row), ":", kWhite, kBlack);
    drawValue(working, row);
  }
  drawChoiceLines(current);
}

// The band is 14 pixels high, both ends included.
bool onTextRow(const ScreenPoint &p, int row) { return p.y >= cellBottom(row) && p.y <= cellBottom(row) + 13; }

// The row whose label was clicked, 0 for none.
int clickedLabel(const ScreenPoint &p) {
  if (p.x < 312 || p.x > 400) {
    return 0;
  }
  for (int row = 1; row <= kRows; ++row) {
    if (onTextRow(p, textRow(row))) {
      return row;
    }
  }
  return 0;
}

// The choice clicked in the choice lines, 0 for none.
int clickedChoice(const ScreenPoint &p) {
  if (p.x < 289 || p.x > 511) {
    return 0;
  }
  // Choices 1 and 2 stand on text row 18, 3 and 4 on row 19, the even ones to the right: x = 450
  // on row 19 gives 3 + 1 = 4. The result can exceed the current row's count, which the caller
  // checks.
  int right = p.x > 408 ? 1 : 0;
  if (onTextRow(p, 18)) {
    return 1 + right;
  }
  if (onTextRow(p, 19)) {
    return 3 + right;
  }
  return 0;
}

}  // namespace

void runLineParameterScreen(bool calendarLayout, bool cardDataPanel) {
  // Edits go to this copy, so leaving without SET has nothing to undo.
  LineParameters working = lineParameters;
  int current = 1;
  drawScreen(working, current, calendarLayout, cardDataPanel);
  for (;;) {
    MenuChoice choice;
    KeyCode key = nextMenuEvent(&choice);
    if (key == kKeyEsc || choice.mode == kModeLeave || choice.command == kCommandFunction) {
      return;
    }
    if (choice.command == kCommandSet) {
      lineParameters = working;
      return;
    }
    int picked = 0;
    int moveTo = 0;
    if (key >= '1' && key <= '4') {
      picked = key - '0';
    } else if (key == kKeyUp && current > 1) {
      moveTo = current - 1;
    } else if (key == kKeyDown && current < kRows) {
      moveTo = current + 1;
    } else if (key == 0) {
      moveTo = clickedLabel(input.mousePosition);
      picked = clickedChoice(input.mousePosition);
    }
    if (moveTo != 0 && moveTo != current) {
      drawLabel(current, false);
      current = moveTo;
      drawLabel(current, true);
      drawChoiceLines(current);
    }
    // A 3 on BIT LENGTH, which has two choices, is ignored here. This keeps the copy within the
    // ranges that valueText indexes by.
    if (picked >= 1 && picked <= kChoiceCounts[current - 1]) {
      *valueOf(&working, current) = static_cast<int16_t>(picked);
      drawValue(working, current);
    }
  }
}
