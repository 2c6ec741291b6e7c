// The result list: the hits of a search in the index panel, one screen at a
// time, the current hit shown in the data panel; the SEARCH sign is on while
// the list is shown.
#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

namespace {

// Searches for the typed text and lets the user walk through the hits. runSearchCommand fills the
// list with no hit chosen; moveInResults then moves through hitWindow, and showCurrentHit loads
// the chosen record into itemText and draws it in the data panel. That load replaces the typed
// search text. hitWindow.current is a slot on the screen, with -1 for none, while
// cardDriver.current is an item position plus one, with 0 for none; the two are kept in step.
constexpr int kScrollPageBack = 1, kScrollLineBack = 2, kScrollLineForward = 3, kScrollPageForward = 4;
constexpr int kNotFoundBox = 1, kNoRecordBox = 2;

void drawHitRow(int slot, int background) {
  const int row = 4 + slot;
  // A black row is not painted here, so a caller taking the highlight off must paint the row black
  // first.
  if (background != kBlack) {
    paintIndexRow(row, background);
  }
  drawIndexRecord(hitWindow.record[slot], hitWindow.mark[slot], row, background);
}

void drawResultList() {
  drawIndexTitle();
  clearIndexList();
  for (int slot = 0; slot < hitWindow.count; ++slot) {
    drawHitRow(slot, slot == hitWindow.current ? kBlue : kBlack);
  }
}

void showCurrentHit(bool redrawList, int previous) {
  const int slot = hitWindow.current;
  if (slot < 0 || slot >= hitWindow.count) {
    return;
  }
  // Hit positions count from 0; the added one keeps 0 free for no current item, so position 41
  // becomes 42.
  cardDriver.current = hitWindow.position[slot] + 1;
  cardDriver.inputActive = 0;
  cardDriver.searchLineActive = 0;
  loadShownItem(hitWindow.record[slot], hitWindow.mark[slot]);
  if (!cardDriver.dataPanelShown) {
    openDataPanel(0);
    // Opening the panel covers part of the index rows, so the whole list is drawn again and not
    // just the two changed rows.
    redrawList = true;
  } else if (cardDriver.panelView != kPanelItem) {
    setDataPanelTitle(0);
  }
  if (redrawList) {
    drawResultList();
  } else {
    if (previous >= 0 && previous < hitWindow.count) {
      paintIndexRow(4 + previous, kBlack);
      drawHitRow(previous, kBlack);
    }
    drawHitRow(slot, kBlue);
  }
  // Set only now, because the test above needs the old view to tell whether the title must change.
  cardDriver.panelView = kPanelItem;
  drawItemArea();
}

// The text to search for: the search line, or in the IN state the first
// field of a new item under input.
int searchLineLength() {
  const uint8_t *text = itemText.itemBuffer.text;
  int length = 0;
  while (length < kItemSize && text[length] != 0 && text[length] != kTextEnd) {
    // In the IN state only the first field counts: "Smith", a separator and "Main St" give 5.
    // Otherwise separators belong to the search text.
    if (frameState.dataInState != 0 && text[length] == kFieldSeparator) {
      break;
    }
    ++length;
  }
  return length;
}

}  // namespace

void closeResults() {
  // The indicator can only be toggled, so without this test a second call would switch it on
  // again.
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  if (cardDriver.listView == kListResults) {
    cardDriver.listView = kListHome;
  }
  hitWindow.count = 0;
  hitWindow.current = -1;
}

// Moves the highlight and the current item but leaves itemText and the data panel as they are,
// unlike showCurrentHit.
void moveHitHighlight(int slot) {
  if (slot < 0 || slot >= hitWindow.count) {
    return;
  }
  const int previous = hitWindow.current;
  hitWindow.current = static_cast<int16_t>(slot);
  cardDriver.current = hitWindow.position[slot] + 1;
  if (previous >= 0 && previous < hitWindow.count && previous != slot) {
    paintIndexRow(4 + previous, kBlack);
    drawHitRow(previous, kBlack);
  }
  drawHitRow(slot, kBlue);
}

int runSearchCommand(int command) {
  // The command works as a switch: while the list is shown it closes the list instead of
  // searching.
  if (cardDriver.listView == kListResults) {
    closeResultsToIndex(1);
    return 0;
  }
  if (frameState.dataInState != 0) {
    // Only a new item with typed text serves as a search.
    if (cardDriver.panelView != kPanelInput || cardDriver.editedPosition >= 0) {
      return 0;
    }
  } else if (cardDriver.panelView != kPanelSearch) {
    return 0;
  }
  const int length = searchLineLength();
  if (length == 0) {
    return 0;
  }
  if (itemStore.itemCount == 0) {
    return afterNotFoundBox(showNotFoundBox(kNoRecordBox));
  }
  const int kind = command == kCommandSearch ? kSearchFieldStart : kSearchAnywhere;
  const int found = startSearch(kind, itemText.itemBuffer.text, length, cardDriver.table->searchRule,
                                frameState.listLines);
  if (found == 0) {
    return afterNotFoundBox(showNotFoundBox(kNotFoundBox));
  }
  if (frameState.searchState == 0) {
    toggleSearchIndicator();
  }
  cardDriver.listView = kListResults;
  cardDriver.searchLineActive = 0;
  cardDriver.inputActive = 0;
  cardDriver.current = 0;
  // Must come before the list is drawn, or a slot left from an earlier search would be
  // highlighted.
  hitWindow.current = -1;
  drawResultList();
  return 0;
}

void moveInResults(int scroll) {
  int previous = hitWindow.current;
  int moved = kHitUnchanged;
  switch (scroll) {
    case kScrollLineForward:
      moved = nextHit(&previous);
      break;
    case kScrollLineBack:
      moved = previousHit(&previous);
      break;
    case kScrollPageForward:
      moved = nextHitPage();
      break;
    case kScrollPageBack:
      moved = previousHitPage();
      break;
    default:
      break;
  }
  // After a slide the slots hold other records, so each row is drawn again; otherwise only the
  // previous and the new row change.
  if (moved != kHitUnchanged) {
    showCurrentHit(moved == kHitSlid, previous);
  }
}

void closeResultsToIndex(int openPanel) {
  // With no hit chosen, the first one in the window decides where the index opens.
  const int slot = hitWindow.current >= 0 && hitWindow.current < hitWindow.count ? hitWindow.current : 0;
  const int position = hitWindow.count > 0 ? hitWindow.position[slot] : 0;
  if (hitWindow.count == 0 || position >= itemStore.itemCount) {
    showHomeView();
    return;
  }
  // The hit is passed both as the top of the page and as the current item.
  showIndexAround(position, position, openPanel);
}
