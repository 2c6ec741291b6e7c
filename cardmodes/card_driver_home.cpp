// The home view with the mode's counters, and the search line typed in the
// search panel beside it.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/itemtext.h"

void clearItemText() {
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  std::memset(&itemText.lineLengths, 0, sizeof itemText.lineLengths);
}

// Also wipes whatever item was loaded, since items and the search line share one buffer. Column
// 36, row 6 is the cell where startSearchLine prints its first character.
void clearSearchLine() {
  clearItemText();
  cardDriver.extent = 0;
  cardDriver.column = 36;
  cardDriver.row = 6;
  cardDriver.line = 0;
  editor.position = 0;
  cardDriver.searchLineActive = 0;
}

void printHomeCount(int row, const char *label, int count) {
  char number[8];
  printAt(4, row, label, kWhite, kBlack);
  // Padding to five columns lets a shorter count overwrite a longer one: 42 is printed with three
  // blanks before it.
  std::snprintf(number, sizeof number, "%5d", count);
  printAt(20, row, number, kWhite, kBlack);
}

void drawItemCounts(int firstRow) {
  int marked = 0;
  for (int p = 0; p < itemStore.itemCount; ++p) {
    marked += markFlag(p);
  }
  printHomeCount(firstRow, "DATA ITEMS", itemStore.itemCount);
  printHomeCount(firstRow + 2, "MARKED", marked);
}

void showHomeView() {
  closeResults();
  // The frame goes first because it paints both panels without texts and marks the data panel as
  // gone; the counters and title would otherwise be painted over.
  drawCardFrame();
  cardDriver.table->drawHome();
  drawSearchTitle();
  cardDriver.listView = kListHome;
  cardDriver.panelView = kPanelSearch;
  cardDriver.top = 0;
  cardDriver.current = 0;
  cardDriver.inputActive = 0;
  clearSearchLine();
}

// Typing A leaves text[0] = 'A', length and extent 1, and the cursor behind it at column 37,
// position 1. The active flag is set last because clearSearchLine drops it.
void startSearchLine(int character) {
  clearSearchLine();
  itemText.itemBuffer.text[0] = static_cast<uint8_t>(character);
  itemText.lineLengths.length[0] = 1;
  cardDriver.extent = 1;
  cardDriver.column = 37;
  editor.position = 1;
  const uint8_t shown = static_cast<uint8_t>(character);
  printBytes(36, 6, &shown, 1, kWhite, kBlack);
  cardDriver.searchLineActive = 1;
}

void redrawSearchLine() {
  if (cardDriver.panelView != kPanelSearch) {
    return;
  }
  const int first = std::max(0, cardDriver.line - (cardDriver.row - 6));
  installEditorView();
  if (editor.view.redrawFrom != nullptr) {
    editor.view.redrawFrom(first, first);
  }
}
