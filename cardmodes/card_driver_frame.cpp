// The panels of the card modes: the index panel on the left, the search
// panel on the right, and the data panel that covers the right part of the
// index and the whole search panel while an item is shown or typed.
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "screen/graphics.h"

namespace {

constexpr int kIndexLeft = 6, kIndexRight = 274, kIndexTitleBottom = 294, kIndexTop = 315;
constexpr int kSearchLeft = 278, kSearchRight = 546, kSearchTitleBottom = 266, kSearchTop = 287;
constexpr int kDataLeft = 142, kDataLabelRight = 266;

}  // namespace


void drawCardFrame() {
  const int bottom = frameState.workAreaBottom;
  drawTitledPanel(kIndexLeft, bottom, kIndexRight, kIndexTitleBottom, kIndexTop);
  placeUpperScrollStrip();
  drawTitledPanel(kSearchLeft, bottom, kSearchRight, kSearchTitleBottom, kSearchTop);
  placeLowerScrollStrip();
  // What the data panel covered outside the two panels goes back to grey.
  drawBox(275, bottom, 277, kIndexTitleBottom, kGrey, 1);
  drawShape(kDataLeft, bottom - 1, kSearchRight, bottom - 1, kGrey, 'L');
  cardDriver.dataPanelShown = 0;
  cardDriver.panelView = kPanelSearch;
}

void drawIndexTitle() { printAtPixel(24, 296, " I N D E X   ", kWhite, kCyan); }

void drawSearchTitle() { printAtPixel(308, 268, "SEARCH FOR ?", kWhite, kCyan); }

void setDataPanelTitle(int inputTitle) {
  if (textPanelOnly()) {
    printAtPixel(308, 268, "      ", kWhite, kCyan);
    printAtPixel(308, 268, inputTitle ? "DATA INPUT  " : "D  A  T  A  ", kWhite, kCyan);
    return;
  }
  // The title bar is filled again first: the view title is shorter than the
  // input title and would leave the end of it standing.
  drawBox(kDataLeft + 1, kSearchTitleBottom + 1, 417, kSearchTop - 1, kCyan, 1);
  printAtPixel(308, 268, "      ", kWhite, kCyan);
  printAtPixel(200, 268, inputTitle ? "D A T A   I N P U T" : "D  A  T  A  ", kWhite, kCyan);
}

void fillLabelColumn() {
  if (textPanelOnly()) {
    return;
  }
  drawBox(kDataLeft + 1, frameState.workAreaBottom, kDataLabelRight, kSearchTitleBottom - 1, kCyan, 1);
}

void openDataPanel(int inputTitle) {
  if (textPanelOnly()) {
    // The search panel's body takes the text; the index stays whole.
    drawBox(kSearchLeft + 1, frameState.workAreaBottom + 1, kSearchRight - 1, kSearchTitleBottom - 1, kBlack, 1);
    placeLowerScrollStrip();
    setDataPanelTitle(inputTitle);
    cardDriver.dataPanelShown = 1;
    return;
  }
  const int bottom = frameState.workAreaBottom - 1;
  drawBox(kDataLeft, bottom, kSearchRight, kSearchTitleBottom, kBlack, 1);
  drawBox(kDataLeft, bottom, kDataLabelRight, kSearchTitleBottom, kCyan, 1);
  drawBox(kDataLeft, kSearchTitleBottom, kSearchRight, kSearchTop, kCyan, 1);
  drawBox(kDataLeft, bottom, kSearchRight, kSearchTop, kRed, 0);
  drawShape(kDataLeft, kSearchTitleBottom, kSearchRight, kSearchTitleBottom, kRed, 'L');
  placeLowerScrollStrip();
  setDataPanelTitle(inputTitle);
  cardDriver.dataPanelShown = 1;
}

void clearIndexList() {
  const int bottom = frameState.workAreaBottom + 1;
  if (indexCovered()) {
    // The first row reaches above the data panel: clear that strip too.
    drawBox(7, bottom, 141, 293, kBlack, 1);
    drawBox(142, kSearchTop + 1, 273, 293, kBlack, 1);
  } else {
    drawBox(7, bottom, 273, 293, kBlack, 1);
  }
}

bool textPanelOnly() { return cardDriver.table->labels == nullptr; }

bool indexCovered() { return cardDriver.dataPanelShown != 0 && !textPanelOnly(); }

int indexTextWidth() { return indexCovered() ? kNarrowIndexWidth : kIndexTextWidth; }

void paintIndexRow(int row, int colour) {
  // Left of the data panel while it is shown; the whole row when it is not,
  // so that a highlighted line reads as one bar whatever its width.
  const int right = indexCovered() ? 141 : 273;
  drawBox(7, cellBottom(row), right, cellBottom(row) + 13, colour, 1);
}

void printBytes(int column, int row, const uint8_t *bytes, int length, int foreground, int background) {
  char text[kItemSize + 1];
  if (length <= 0) {
    return;
  }
  if (length > kItemSize) {
    length = kItemSize;
  }
  std::memcpy(text, bytes, length);
  text[length] = '\0';
  // A NUL inside would end the text early; show it as a blank instead.
  for (int i = 0; i < length; ++i) {
    if (text[i] == '\0') {
      text[i] = ' ';
    }
  }
  printAt(column, row, text, foreground, background);
}

void drawMarkSymbol(int x, int y, int marked, int background) {
  drawText(x, y, marked ? "\x10" : " ", kWhite, background);
}
