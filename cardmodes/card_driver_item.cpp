// The item view: the current item in the data panel, its field labels in the
// label column, scrolled line by line and page by page.
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "screen/editor.h"
#include "screen/graphics.h"

namespace {

// Shows one item as display lines in the data panel. loadShownItem puts a record into the shared
// itemText, splits it and goes back to its first line; drawItemArea then paints
// frameState.dataLines lines from cardDriver.dataFirst on. Scrolling only changes dataFirst and
// draws again. A mode can replace the drawing and the scrolling through its view hooks. The input
// view edits the same itemText, so loading an item here replaces typed text.
constexpr int kScrollPageUp = 11, kScrollUp = 12, kScrollDown = 13, kScrollPageDown = 14;

void drawItemLabels(int firstLine) {
  for (int i = 0; i < frameState.dataLines; ++i) {
    const int line = firstLine + i;
    if (line >= kLineLabelCount) {
      break;
    }
    printFieldLabel(editor.lineLabels[line], 6 + i);
  }
}

}  // namespace

int itemLineStart(int line) {
  int start = 0;
  for (int k = 0; k < line && k < kLineLengthsSize && itemText.lineLengths.length[k] != 0; ++k) {
    start += itemText.lineLengths.length[k];
  }
  return start;
}

void printFieldLabel(int field, int row) {
  const CardModeTable *table = cardDriver.table;
  if (field == kNoLineLabel || table->labels == nullptr || field >= table->fieldCount) {
    return;
  }
  const char *label = table->labels[field];
  const int length = static_cast<int>(strnlen(label, kLabelSize - 1));
  char text[kLabelSize] = {};
  std::memcpy(text, label, length);
  // Right-aligned, so that each label ends in column 32: one of 5 characters starts at column 28.
  printAt(33 - length, row, text, kWhite, kCyan);
}

void loadShownItem(const uint8_t *record, int mark) {
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  std::memcpy(itemText.itemBuffer.text, record, kItemSize);
  // The split comes first because the labels are worked out from the line lengths it fills in.
  cardDriver.dataTotal = splitLines(&itemText.itemBuffer, &itemText.lineLengths, kCardLineWidth);
  buildLineLabels(&itemText.lineLengths, &itemText.itemBuffer);
  cardDriver.dataFirst = 0;
  cardDriver.shownMark = static_cast<int16_t>(mark != 0);
}

void drawItemArea() {
  const CardViewHooks *views = cardDriver.table->views;
  if (views != nullptr && views->drawItemArea != nullptr) {
    views->drawItemArea();
    return;
  }
  const int bottom = frameState.workAreaBottom;
  fillLabelColumn();
  drawBox(267, bottom, 545, 265, kBlack, 1);
  const uint8_t *text = itemText.itemBuffer.text;
  int start = itemLineStart(cardDriver.dataFirst);
  for (int i = 0; i < frameState.dataLines; ++i) {
    const int line = cardDriver.dataFirst + i;
    if (line >= cardDriver.dataTotal) {
      break;
    }
    const int length = itemText.lineLengths.length[line];
    int shown = length;
    // A separator or line break at the end of a line counts in its length but is not drawn; start
    // still moves on by the full length.
    if (shown > 0 && start + shown - 1 < kItemSize) {
      const uint8_t last = text[start + shown - 1];
      if (last == kFieldSeparator || last == kLineBreak) {
        --shown;
      }
    }
    if (start + shown > kItemSize) {
      shown = kItemSize - start;
    }
    printBytes(36, 6 + i, text + start, shown, kWhite, kBlack);
    start += length;
  }
  drawItemLabels(cardDriver.dataFirst);
  if (cardDriver.shownMark) {
    drawMarkSymbol(280, 252, 1, kBlack);
  }
}

void scrollItem(int scroll) {
  const CardViewHooks *views = cardDriver.table->views;
  if (views != nullptr && views->scrollItem != nullptr) {
    views->scrollItem(scroll);
    return;
  }
  scrollItemText(scroll);
}

// Uses the same limits as scrollItemText, so the two must be changed together.
bool itemTextScrolls(int scroll) {
  const int rows = frameState.dataLines;
  const int total = cardDriver.dataTotal;
  const int first = cardDriver.dataFirst;
  if (total <= rows) {
    return false;
  }
  switch (scroll) {
    case kScrollUp:
    case kScrollPageUp:
      return first > 0;
    case kScrollDown:
      return first + rows - 1 < total - 1;
    case kScrollPageDown:
      return first + rows < total;
    default:
      return false;
  }
}

void scrollItemText(int scroll) {
  const int rows = frameState.dataLines;
  const int total = cardDriver.dataTotal;
  int first = cardDriver.dataFirst;
  if (total <= rows) {
    return;
  }
  switch (scroll) {
    case kScrollUp:
      if (first > 0) {
        --first;
      }
      break;
    case kScrollDown:
      if (first + rows - 1 < total - 1) {
        ++first;
      }
      break;
    case kScrollPageUp:
      first = first < rows ? 0 : first - rows;
      break;
    case kScrollPageDown:
      // A page step may leave a partly filled last page: with 20 lines and 8 rows, first goes 0,
      // 8, 16, while single steps stop at 12.
      if (first + rows < total) {
        first += rows;
      }
      break;
    default:
      break;
  }
  if (first != cardDriver.dataFirst) {
    cardDriver.dataFirst = first;
    drawItemArea();
  }
}
