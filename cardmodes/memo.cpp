#include "cardmodes/memo.h"

#include <algorithm>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "store/file_names.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

namespace {

void drawHome() {
  printAtPixel(32, 296, "M E M O", kWhite, kCyan);
  printAt(10, 4, "*** MEMO ***", kWhite, kBlack);
  drawItemCounts(7);
}

// The memo's first line: up to its first line break, at most a line.
void drawMemoIndexLine(const uint8_t *record, int /*mark*/, int row, int width, int background) {
  static const uint8_t kLineEnds[] = {kLineBreak, kFieldSeparator, kTextEnd, 0};
  const int length = spanUntilAny(record, kLineEnds, std::min(kIndexTextWidth, width));
  printBytes(2, row, record, length, kWhite, background);
}

// Where INSERT SET puts a new memo: before the current one (or the current
// hit of a result list), at the front when none is current, at the end when
// the input began on a result list with no hit current.
int insertPlace() {
  if (cardDriver.openedWithoutHit != 0) {
    return itemStore.itemCount;
  }
  if (cardDriver.listView == kListResults) {
    const int slot = hitWindow.current;
    return slot >= 0 && slot < hitWindow.count ? hitWindow.position[slot] : itemStore.itemCount;
  }
  return cardDriver.current > 0 ? cardDriver.current - 1 : 0;
}

int storeMemo(int editedPosition, int mark, bool insert) {
  ItemBuffer &item = itemText.itemBuffer;
  const int length = textLength(item.text, 0);
  if (length == 0 || onlyLineBreaks(item.text, 0, length)) {
    return kStoreKeepInput;
  }
  if (prepareStoredText() != 0) {
    return kStoreKeepInput;
  }
  if (editedPosition >= 0) {
    // An edited memo keeps its place, whatever its first line says now.
    const int position = rewriteItem(&item, mark, editedPosition);
    return position < 0 ? kStoreFailed : position;
  }
  const int position = insert ? insertPlace() : itemStore.itemCount;
  if (itemStore.itemCount >= kMemoLimit) {
    drawBox(279, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
  }
  const int stored = appendItemAt(&item, mark, kMemoLimit, position);
  return stored < 0 ? kStoreFailed : stored;
}

int storeAtEnd(int editedPosition, int mark) { return storeMemo(editedPosition, mark, false); }
int storeBeforeCurrent(int editedPosition, int mark) { return storeMemo(editedPosition, mark, true); }

}  // namespace

CardModeTable memoMode = [] {
  CardModeTable table;
  table.mode = kModeMemo;
  table.dataFile = kFileMem;
  table.markFile = kFileMmk;
  table.secretDataPath = kSecretDataFiles[kModeMemo - 1];
  table.secretMarkPath = kSecretMarkFiles[kModeMemo - 1];
  table.storeKind = kStoreCards;
  table.searchRule = kRuleAnyField;
  table.fieldCount = 1;
  table.combineAllowed = 0;
  table.drawHome = drawHome;
  table.drawIndexLine = drawMemoIndexLine;
  table.storeInput = storeAtEnd;
  table.insertInput = storeBeforeCurrent;
  table.views = &memoViews;
  return table;
}();
