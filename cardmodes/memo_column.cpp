// The Memo's text column: from the current memo's first line the panel is
// filled row by row, each memo's lines followed by the next memo's, and the
// cursor keys scroll across the ends of memos both ways; the memo on the top
// row is the current one.  In a result list the column runs through the
// hits in the same way.
#include <algorithm>
#include <cstring>

#include "cardmodes/card_driver.h"
#include "cardmodes/memo.h"
#include "frame/frame_state.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

namespace {

constexpr int kScrollPageUp = 11, kScrollUp = 12, kScrollDown = 13, kScrollPageDown = 14;
constexpr int kMaxRows = 20;

struct MemoColumn {
  int first = 0;  // memo (position, or hit slot) on the top row
  int line = 0;   // and its line there
  // Which memo and line each row shows.
  int rowMemo[kMaxRows] = {};
  int rowLine[kMaxRows] = {};
  int rows = 0;
};
MemoColumn column;

bool inResults() { return cardDriver.listView == kListResults; }
int memoCount() { return inResults() ? hitWindow.count : itemStore.itemCount; }

int currentMemo() {
  const int k = inResults() ? hitWindow.current : cardDriver.current - 1;
  return std::max(k, 0);
}

bool memoAt(int k, uint8_t *record, int *mark) {
  if (inResults()) {
    std::memcpy(record, hitWindow.record[k], kItemSize);
    *mark = hitWindow.mark[k];
    return true;
  }
  if (readItem(record, recordNumber(k) - 1, kItemSize) != 0) {
    return false;
  }
  *mark = markFlag(k);
  return true;
}

// A memo's display lines: where each starts and how much of it shows (a line
// break ends a line and is not shown).  At least one line.
struct MemoLines {
  int start[kItemSize + 1] = {};
  int shown[kItemSize + 1] = {};
  int count = 0;
};

void splitMemo(const uint8_t *record, MemoLines *lines) {
  ItemBuffer buffer{};
  std::memcpy(buffer.text, record, kItemSize);
  LineLengths lengths{};
  const int count = splitLines(&buffer, &lengths, kCardLineWidth);
  int start = 0;
  lines->count = 0;
  for (int k = 0; k < count && k < kItemSize; ++k) {
    const int length = lengths.length[k];
    int shown = length;
    if (shown > 0 && start + shown - 1 < kItemSize) {
      const uint8_t last = record[start + shown - 1];
      if (last == kLineBreak || last == kFieldSeparator) {
        --shown;
      }
    }
    lines->start[k] = start;
    lines->shown[k] = std::min(shown, kItemSize - start);
    start += length;
    ++lines->count;
  }
  if (lines->count == 0) {
    lines->start[0] = 0;
    lines->shown[0] = 0;
    lines->count = 1;
  }
}

int linesOf(int k) {
  uint8_t record[kItemSize];
  int mark = 0;
  if (!memoAt(k, record, &mark)) {
    return 1;
  }
  MemoLines lines;
  splitMemo(record, &lines);
  return lines.count;
}

void drawColumn() {
  drawBox(279, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
  const int rows = std::min<int>(frameState.dataLines, kMaxRows);
  int k = column.first;
  int line = column.line;
  uint8_t record[kItemSize];
  int mark = 0;
  MemoLines lines;
  bool loaded = false;
  int row = 0;
  while (row < rows && k < memoCount()) {
    if (!loaded) {
      if (!memoAt(k, record, &mark)) {
        break;
      }
      splitMemo(record, &lines);
      loaded = true;
    }
    if (line >= lines.count) {
      ++k;
      line = 0;
      loaded = false;
      continue;
    }
    printBytes(36, 6 + row, record + lines.start[line], lines.shown[line], kWhite, kBlack);
    if (line == 0 && mark != 0) {
      drawMarkSymbol(280, cellBottom(6 + row), 1, kBlack);
    }
    column.rowMemo[row] = k;
    column.rowLine[row] = line;
    ++row;
    ++line;
  }
  column.rows = row;
}

void showFromCurrent() {
  column.first = currentMemo();
  column.line = 0;
  drawColumn();
}

bool stepBack() {
  if (column.line > 0) {
    --column.line;
    return true;
  }
  if (column.first == 0) {
    return false;
  }
  --column.first;
  column.line = linesOf(column.first) - 1;
  return true;
}

bool stepForward() {
  if (column.line + 1 < linesOf(column.first)) {
    ++column.line;
    return true;
  }
  if (column.first + 1 >= memoCount()) {
    return false;
  }
  ++column.first;
  column.line = 0;
  return true;
}

// The memo on the top row becomes current; the index page follows it when
// it leaves the page.
void followTopRow() {
  if (column.first == currentMemo()) {
    return;
  }
  if (inResults()) {
    moveHitHighlight(column.first);
    return;
  }
  const int position = column.first;
  int top = cardDriver.top;
  if (position < top) {
    top = position;
  } else if (position >= top + frameState.listLines) {
    top = position - frameState.listLines + 1;
  }
  moveIndexHighlight(position + 1, top);
}

void scrollColumn(int scroll) {
  if (memoCount() == 0) {
    return;
  }
  const bool back = scroll == kScrollUp || scroll == kScrollPageUp;
  const int steps = scroll == kScrollUp || scroll == kScrollDown ? 1 : frameState.dataLines;
  int moved = 0;
  for (int i = 0; i < steps; ++i) {
    if (!(back ? stepBack() : stepForward())) {
      break;
    }
    ++moved;
  }
  if (moved == 0) {
    return;
  }
  drawColumn();
  followTopRow();
}

}  // namespace

const CardViewHooks memoViews = [] {
  CardViewHooks views;
  views.scrollItem = scrollColumn;
  views.drawItemArea = showFromCurrent;
  return views;
}();
