// The index view: one line per item from `top`, the current item
// highlighted and shown in the data panel, moved with the Shift keys, the
// upper scroll buttons and clicks on its lines.
#include <algorithm>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "screen/graphics.h"
#include "store/items.h"

namespace {

constexpr int kScrollPageBack = 1, kScrollLineBack = 2, kScrollLineForward = 3, kScrollPageForward = 4;
constexpr int kNoRecordBox = 2;

int lines() { return frameState.listLines; }
const CardViewHooks *views() { return cardDriver.table->views; }
int items() { return itemStore.itemCount; }
// The current item's row within the index page, 1-based.
int currentRow() { return cardDriver.current - cardDriver.top; }

void drawIndexRow(int position, int row, int background) {
  uint8_t record[kItemSize];
  // `position` is a 0-based place in display order; recordNumber turns it into the record to read.
  // When the read fails the row stays as the caller painted it.
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return;
  }
  drawIndexRecord(record, markFlag(position), row, background);
}

// Makes `current` (1-based) current with the page starting at `top`,
// repainting only the two rows when the page stays.
void changeCurrent(int current, int top) {
  // The old position is kept because the row that loses the highlight is worked out from it after
  // both fields are overwritten.
  const int oldCurrent = cardDriver.current;
  const int oldTop = cardDriver.top;
  cardDriver.top = top;
  cardDriver.current = current;
  cardDriver.searchLineActive = 0;
  cardDriver.inputActive = 0;
  uint8_t record[kItemSize];
  const int position = current - 1;
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return;
  }
  const int mark = markFlag(position);
  loadShownItem(record, mark);
  if (!cardDriver.dataPanelShown) {
    // The panel opens before the page is drawn, because dataPanelShown decides how wide the index
    // lines may be.
    openDataPanel(0);
    drawIndexPage();
  } else {
    // An open panel that was not showing an item may still carry the input title. panelView is
    // therefore updated only after this test.
    if (cardDriver.panelView != kPanelItem) {
      setDataPanelTitle(0);
    }
    if (top != oldTop) {
      drawIndexPage();
    } else {
      // With the old top at 10 and item 13 current, the row is 3, screen row 6. An old item that
      // is off the page or no longer exists has no row to restore.
      const int oldRow = oldCurrent - oldTop;
      if (oldCurrent > 0 && oldRow >= 1 && oldRow <= lines() && oldCurrent <= items()) {
        paintIndexRow(3 + oldRow, kBlack);
        drawIndexRow(oldCurrent - 1, 3 + oldRow, kBlack);
      }
      paintIndexRow(3 + currentRow(), kBlue);
      // Uses the record already read for the data panel, which saves a second read of the same
      // item.
      drawIndexRecord(record, mark, 3 + currentRow(), kBlue);
    }
  }
  cardDriver.panelView = kPanelItem;
  drawItemArea();
}

// For paging while no item is current: the page moves, and no line is highlighted or loaded.
void redrawPageWithoutCurrent(int top) {
  cardDriver.top = top;
  drawIndexPage();
}

void enterIndexView(int fromEnd) {
  closeResults();
  drawCardFrame();
  drawSearchTitle();
  clearSearchLine();
  cardDriver.inputActive = 0;
  cardDriver.listView = kListIndex;
  cardDriver.indexOrder = fromEnd ? kOrderFromEnd : kOrderFromTop;
  cardDriver.current = 0;
  // From the end, the page is filled with the last items: 50 items on 12 lines start at 38. A list
  // shorter than the page starts at 0.
  cardDriver.top = fromEnd ? std::max(0, items() - lines()) : 0;
  drawIndexPage();
}

}  // namespace

void drawIndexRecord(const uint8_t *record, int mark, int row, int background) {
  // An unmarked item draws no blank here, so the row must already be cleared by paintIndexRow or
  // clearIndexList, or an old symbol would stay.
  if (mark != 0) {
    drawMarkSymbol(8, cellBottom(row), 1, background);
  }
  cardDriver.table->drawIndexLine(record, mark, row, indexTextWidth(), background);
}

// Unlike changeCurrent, this neither loads the item nor ends typing. Both fields are set before a
// page redraw because drawIndexPage finds the highlighted line from them.
void moveIndexHighlight(int current, int top) {
  const int oldCurrent = cardDriver.current;
  const int oldTop = cardDriver.top;
  cardDriver.top = top;
  cardDriver.current = current;
  if (top != oldTop) {
    drawIndexPage();
    return;
  }
  const int oldRow = oldCurrent - oldTop;
  if (oldCurrent > 0 && oldRow >= 1 && oldRow <= lines() && oldCurrent <= items()) {
    paintIndexRow(3 + oldRow, kBlack);
    drawIndexRow(oldCurrent - 1, 3 + oldRow, kBlack);
  }
  paintIndexRow(3 + currentRow(), kBlue);
  drawIndexRow(current - 1, 3 + currentRow(), kBlue);
}

void drawIndexPage() {
  if (views() != nullptr && views()->drawIndexPage != nullptr) {
    views()->drawIndexPage();
    return;
  }
  drawIndexTitle();
  clearIndexList();
  for (int i = 0; i < lines() && cardDriver.top + i < items(); ++i) {
    const int position = cardDriver.top + i;
    const int row = 4 + i;
    const bool current = position + 1 == cardDriver.current;
    if (current) {
      paintIndexRow(row, kBlue);
    }
    drawIndexRow(position, row, current ? kBlue : kBlack);
  }
}

// Only sets state and draws nothing. `current` keeps its old value, so the caller must set it, and
// `top` is taken as given without a range check.
void switchToIndexView(int top) {
  closeResults();
  cardDriver.listView = kListIndex;
  cardDriver.indexOrder = kOrderFromTop;
  cardDriver.searchLineActive = 0;
  cardDriver.inputActive = 0;
  cardDriver.top = top;
}

void showIndexWithoutPanel(void (*drawPage)()) {
  // Drawing the frame resets dataPanelShown, so the page drawn afterwards gets full-width lines.
  drawCardFrame();
  drawSearchTitle();
  clearSearchLine();
  drawPage();
}

// `position` is 0-based while cardDriver.current is 1-based, with 0 meaning none. A mode with its
// own hook gets no `top` and chooses the page itself.
void showIndexAround(int top, int position, int openPanel) {
  if (views() != nullptr && views()->showIndexAround != nullptr) {
    views()->showIndexAround(position, openPanel);
    return;
  }
  switchToIndexView(top);
  cardDriver.current = position + 1;
  if (!openPanel) {
    showIndexWithoutPanel(drawIndexPage);
    return;
  }
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) == 0) {
    loadShownItem(record, markFlag(position));
  }
  // The panel must be up before drawIndexPage, so that the lines are cut to the part of the index
  // left uncovered.
  if (!cardDriver.dataPanelShown) {
    openDataPanel(0);
  } else {
    setDataPanelTitle(0);
  }
  cardDriver.panelView = kPanelItem;
  drawIndexPage();
  drawItemArea();
}

int moveInIndex(int scroll) {
  if (views() != nullptr && views()->moveInIndex != nullptr) {
    return views()->moveInIndex(scroll);
  }
  const int n = items();
  const int l = lines();
  int top = cardDriver.top;
  const int current = cardDriver.current;
  // With nothing current, a line step picks an item on the visible page, the last one going back
  // and the first going forward, while a page step normally just turns the page.
  if (current == 0) {
    switch (scroll) {
      case kScrollLineBack:
        if (n > 0) {
          // The last line may lie beyond the items: top 20 with 12 lines and 25 items gives 25,
          // not 32.
          changeCurrent(std::min(top + l, n), top);
        }
        break;
      case kScrollLineForward:
        if (top < n) {
          changeCurrent(top + 1, top);
        }
        break;
      case kScrollPageBack:
        if (top >= l) {
          redrawPageWithoutCurrent(top - l);
        } else if (top > 0) {
          // Less than a full page remains above, so the list goes to its start and the first item
          // becomes current.
          changeCurrent(1, 0);
        }
        break;
      case kScrollPageForward:
        if (top + l < n) {
          redrawPageWithoutCurrent(top + l);
        }
        break;
      default:
        break;
    }
    return 0;
  }
  switch (scroll) {
    case kScrollLineBack:
      if (current > 1) {
        // The page moves by one line only when the current item is on its first row; otherwise
        // just the highlight moves.
        changeCurrent(current - 1, currentRow() == 1 ? top - 1 : top);
      }
      break;
    case kScrollLineForward:
      if (current < n) {
        changeCurrent(current + 1, currentRow() >= l ? top + 1 : top);
      }
      break;
    case kScrollPageBack:
      if (top >= l) {
        // Paging makes the first item of the new page current: from top 24 with 12 lines, top
        // becomes 12 and current 13.
        changeCurrent(top - l + 1, top - l);
      } else if (top > 0) {
        changeCurrent(1, 0);
      }
      break;
    case kScrollPageForward:
      // The last page may be short: 40 items with top 24 and 12 lines go to top 36, showing four.
      // With no item beyond the page, nothing changes.
      if (top + l < n) {
        changeCurrent(top + l + 1, top + l);
      }
      break;
    default:
      break;
  }
  return 0;
}

int clickIndexLine(ScreenPoint point) {
  if (cardDriver.listView != kListIndex) {
    return 0;
  }
  if (views() != nullptr && views()->clickIndexLine != nullptr) {
    return views()->clickIndexLine(point.x, point.y);
  }
  const int right = indexCovered() ? 153 : 273;
  if (point.x < 9 || point.x > right || point.y <= frameState.workAreaBottom + 6 || point.y > 294) {
    return 0;
  }
  const int line = (294 - point.y) / 14 + 1;
  const int position = cardDriver.top + line - 1;
  // A click below the last line shown is not a line.
  if (line < 1 || line > lines() || position >= items()) {
    return 0;
  }
  // Keeping `top` means that with the data panel open only the old and new rows are repainted.
  changeCurrent(position + 1, cardDriver.top);
  return 1;
}

// With no index on the screen the Shift keys open it; an empty mode has
// nothing to show.
int scrollFromHome(int scroll) {
  // Only the two line steps open the index, going back from its end and forward from its top; page
  // steps are ignored.
  if (scroll != kScrollLineBack && scroll != kScrollLineForward) {
    return 0;
  }
  if (items() == 0) {
    // The box can end in a mode choice, so its outcome is passed up as the ModeId to run next, or
    // 0 to stay.
    return afterNotFoundBox(showNotFoundBox(kNoRecordBox));
  }
  if (views() != nullptr && views()->enterIndex != nullptr) {
    views()->enterIndex(scroll == kScrollLineBack);
  } else {
    enterIndexView(scroll == kScrollLineBack);
  }
  return 0;
}
