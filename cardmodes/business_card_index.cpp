// The employer index of the Business card library: one line per group head,
// a window of one screen of them that slides both ways like the window of
// search hits, and the stepping through the cards of the current employer
// in the data panel.  Heads are found from the group head flags of the index
// in memory; only the records of the lines shown are read.
#include <algorithm>

#include "cardmodes/business_card.h"
#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

namespace {

constexpr int kScrollPageBack = 1, kScrollLineBack = 2, kScrollLineForward = 3, kScrollPageForward = 4;
constexpr int kScrollPageUp = 11, kScrollUp = 12, kScrollDown = 13, kScrollPageDown = 14;

struct EmployerWindow {
  int count = 0;
  int position[kHitWindowMax] = {};  // display positions of the heads shown
  int current = -1;                  // slot of the current employer, -1 none
};
EmployerWindow window;

int capacity() { return std::clamp<int>(frameState.listLines, 1, kHitWindowMax); }
int items() { return itemStore.itemCount; }

// The first card always heads its group, whatever its flag says.
bool isHead(int p) { return p == 0 || groupHeadFlag(p) != 0; }

int nextHead(int after) {
  for (int p = after + 1; p < items(); ++p) {
    if (isHead(p)) {
      return p;
    }
  }
  return -1;
}

int previousHead(int before) {
  for (int p = before - 1; p >= 0; --p) {
    if (isHead(p)) {
      return p;
    }
  }
  return -1;
}

int headOf(int p) {
  while (p > 0 && !isHead(p)) {
    --p;
  }
  return p;
}

void fillForward(int head) {
  window.count = 0;
  for (int p = head; p >= 0 && p < items() && window.count < capacity(); p = nextHead(p)) {
    window.position[window.count++] = p;
  }
}

// Up to a screen of heads before `before`, in display order; their number.
int fillBackward(int before) {
  int found[kHitWindowMax];
  int n = 0;
  for (int p = previousHead(before); p >= 0 && n < capacity(); p = previousHead(p)) {
    found[n++] = p;
  }
  for (int i = 0; i < n; ++i) {
    window.position[i] = found[n - 1 - i];
  }
  window.count = n;
  return n;
}

void drawEmployerLine(int slot, int background) {
  const int row = 4 + slot;
  if (background != kBlack) {
    paintIndexRow(row, background);
  }
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(window.position[slot]) - 1, kItemSize) != 0) {
    return;
  }
  static const uint8_t kLineEnds[] = {kLineBreak, kFieldSeparator, kTextEnd, 0};
  const int length = spanUntilAny(record, kLineEnds, std::min(kItemSize, indexTextWidth()));
  printBytes(2, row, record, length, kWhite, background);
}

void drawEmployerPage() {
  drawIndexTitle();
  clearIndexList();
  for (int slot = 0; slot < window.count; ++slot) {
    drawEmployerLine(slot, slot == window.current ? kBlue : kBlack);
  }
}

// The card at `position` in the data panel; the index stays as it is.
void showCard(int position) {
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return;
  }
  cardDriver.current = position + 1;
  cardDriver.inputActive = 0;
  cardDriver.searchLineActive = 0;
  loadShownItem(record, markFlag(position));
  bool redrawPage = false;
  if (!cardDriver.dataPanelShown) {
    openDataPanel(0);
    redrawPage = true;
  } else if (cardDriver.panelView != kPanelItem) {
    setDataPanelTitle(0);
  }
  cardDriver.panelView = kPanelItem;
  if (redrawPage) {
    drawEmployerPage();
  }
  drawItemArea();
}

// Makes `slot` current and shows its head card; `slid` when the window
// changed and the whole page must be drawn.
void chooseSlot(int slot, bool slid) {
  const int previous = window.current;
  window.current = slot;
  if (slid || !cardDriver.dataPanelShown) {
    if (cardDriver.dataPanelShown) {
      drawEmployerPage();
    }
  } else {
    if (previous >= 0 && previous < window.count && previous != slot) {
      paintIndexRow(4 + previous, kBlack);
      drawEmployerLine(previous, kBlack);
    }
    drawEmployerLine(slot, kBlue);
  }
  showCard(window.position[slot]);
}

void enterEmployerIndex(int fromEnd) {
  closeResults();
  drawCardFrame();
  drawSearchTitle();
  clearSearchLine();
  cardDriver.inputActive = 0;
  cardDriver.listView = kListIndex;
  cardDriver.indexOrder = fromEnd ? kOrderFromEnd : kOrderFromTop;
  cardDriver.current = 0;
  cardDriver.top = 0;
  window.current = -1;
  if (fromEnd) {
    fillBackward(items());
  } else {
    fillForward(0);
  }
  drawEmployerPage();
}

int moveInEmployers(int scroll) {
  if (window.count == 0) {
    return 0;
  }
  const int last = window.count - 1;
  switch (scroll) {
    case kScrollLineForward: {
      if (window.current < last) {
        chooseSlot(window.current + 1, false);
        break;
      }
      const int next = nextHead(window.position[last]);
      if (next < 0) {
        break;
      }
      if (window.count >= capacity()) {
        std::copy(window.position + 1, window.position + window.count, window.position);
        --window.count;
      }
      window.position[window.count++] = next;
      chooseSlot(window.count - 1, true);
      break;
    }
    case kScrollLineBack: {
      if (window.current < 0) {
        chooseSlot(last, false);
        break;
      }
      if (window.current > 0) {
        chooseSlot(window.current - 1, false);
        break;
      }
      const int previous = previousHead(window.position[0]);
      if (previous < 0) {
        break;
      }
      if (window.count >= capacity()) {
        --window.count;
      }
      std::copy_backward(window.position, window.position + window.count, window.position + window.count + 1);
      window.position[0] = previous;
      ++window.count;
      chooseSlot(0, true);
      break;
    }
    case kScrollPageForward: {
      const int next = nextHead(window.position[last]);
      if (next < 0) {
        break;
      }
      fillForward(next);
      chooseSlot(0, true);
      break;
    }
    case kScrollPageBack: {
      if (window.position[0] == 0) {
        break;
      }
      // Short of a screen before it: the first screen from the start.
      if (fillBackward(window.position[0]) < capacity()) {
        fillForward(0);
      }
      chooseSlot(0, true);
      break;
    }
    default:
      break;
  }
  return 0;
}

// The page of the employer index that holds the employer of `position`,
// that employer current and (when asked) the card itself in the data panel.
void showEmployerAround(int position, int openPanel) {
  switchToIndexView(0);
  position = std::clamp(position, 0, std::max(0, items() - 1));
  const int head = headOf(position);
  int before = 0;
  for (int p = 0; p < head; ++p) {
    before += isHead(p) ? 1 : 0;
  }
  // The first head of the page: the (before / capacity * capacity)-th.
  int skip = before / capacity() * capacity();
  int first = 0;
  while (skip > 0 && first >= 0) {
    first = nextHead(first);
    --skip;
  }
  fillForward(std::max(first, 0));
  window.current = 0;
  for (int slot = 0; slot < window.count; ++slot) {
    if (window.position[slot] == head) {
      window.current = slot;
    }
  }
  cardDriver.current = position + 1;
  if (!openPanel) {
    showIndexWithoutPanel(drawEmployerPage);
    return;
  }
  if (cardDriver.dataPanelShown) {
    drawEmployerPage();
  }
  showCard(position);
}

int clickEmployerLine(int x, int y) {
  const int right = cardDriver.dataPanelShown ? 153 : 273;
  if (x < 9 || x > right || y <= frameState.workAreaBottom + 6 || y > 294) {
    return 0;
  }
  const int slot = (294 - y) / 14;
  if (slot < 0 || slot >= window.count) {
    return 0;
  }
  chooseSlot(slot, false);
  return 1;
}

// In the employer index the keys that find no more text to scroll step to
// the card before or after, within the employer.
void scrollOrStep(int scroll) {
  if (itemTextScrolls(scroll) || cardDriver.listView != kListIndex || cardDriver.current == 0) {
    scrollItemText(scroll);
    return;
  }
  const int shown = cardDriver.current - 1;
  if (scroll == kScrollDown || scroll == kScrollPageDown) {
    if (shown + 1 < items() && !isHead(shown + 1)) {
      showCard(shown + 1);
    }
  } else if (scroll == kScrollUp || scroll == kScrollPageUp) {
    if (!isHead(shown)) {
      showCard(shown - 1);
    }
  }
}

}  // namespace

const CardViewHooks businessCardViews = [] {
  CardViewHooks views;
  views.enterIndex = enterEmployerIndex;
  views.moveInIndex = moveInEmployers;
  views.showIndexAround = showEmployerAround;
  views.drawIndexPage = drawEmployerPage;
  views.clickIndexLine = clickEmployerLine;
  views.scrollItem = scrollOrStep;
  return views;
}();
