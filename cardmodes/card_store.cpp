// The steps of F4 SET that every card mode takes before it stores: the text
// ends where its display lines end, a text that still holds the COMBINE
// separator is refused, and the text is cleaned.
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "screen/graphics.h"
#include "store/items.h"

namespace {

// Turns the typed text in itemText into a stored record. storeSortedItem has prepareStoredText cut
// and check the text, then appends it when editedPosition is negative and updates that item
// otherwise. Success returns the item's position, failure a negative CardStoreResult, so callers
// test the sign.
int totalOfLines(const LineLengths &lines) {
  int total = 0;
  for (int k = 0; k < kLineLengthsSize && lines.length[k] != 0; ++k) {
    total += lines.length[k];
  }
  return total > kItemSize ? kItemSize : total;
}

}  // namespace

bool onlyLineBreaks(const uint8_t *text, int offset, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[offset + i] != kLineBreak) {
      return false;
    }
  }
  return true;
}

// A field that is absent, empty or made up of line breaks alone counts as blank.
bool fieldIsBlank(const uint8_t *text, int field) {
  const uint8_t *start = findField(text, field);
  if (start == nullptr) {
    return true;
  }
  const int offset = static_cast<int>(start - text);
  return onlyLineBreaks(text, offset, fieldLength(text, offset));
}

int prepareStoredText() {
  ItemBuffer &item = itemText.itemBuffer;
  splitLines(&item, &itemText.lineLengths, kCardLineWidth);
  const int length = totalOfLines(itemText.lineLengths);
  if (length < kItemSize) {
    // Clears what may remain behind the text: with length 40, byte 40 gets the end mark and the
    // rest zeros. A text filling the item has no room for the mark.
    item.text[length] = kTextEnd;
    std::memset(item.text + length + 1, 0, kItemBufferSize - length - 1);
  }
  // Tested before the cleaning, so a refused text stays on the screen without having been
  // normalized.
  for (int i = 0; i < length; ++i) {
    if (item.text[i] == kTermSeparator) {
      return kStoreKeepInput;
    }
  }
  normalizeItemText(&item, &itemText.lineLengths, kCardLineWidth);
  return 0;
}

int storeSortedItem(int editedPosition, int mark, int limit) {
  ItemBuffer &item = itemText.itemBuffer;
  if (prepareStoredText() != 0) {
    return kStoreKeepInput;
  }
  if (editedPosition < 0) {
    // A full store only clears the panel here; appendItem still runs and applies the limit.
    if (itemStore.itemCount >= limit) {
      drawBox(267, frameState.workAreaBottom + 1, 545, 265, kBlack, 1);
    }
    const int position = appendItem(&item, mark, limit);
    return position < 0 ? kStoreFailed : position;
  }
  const int position = updateItem(&item, mark, editedPosition);
  return position < 0 ? kStoreFailed : position;
}
