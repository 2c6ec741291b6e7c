// The current item of a card mode moved between the open and the secret
// area, and what the secret area needs to know of the mode's last input.
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "screen/editor.h"
#include "secret/secret.h"
#include "store/items.h"

namespace {

// Supplies the transfer between the areas with a card mode's own steps: reading an item into
// itemText, storing it as new, deleting it, and opening and closing the store. transferCurrentItem
// runs the transfer through these hooks, then resets the input and draws the screen again.
// Positions count from 0 here, cardDriver.current from 1.
int readCurrentCard(int position, int *mark) {
  if (position < 0 || position >= itemStore.itemCount) {
    return -1;
  }
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return -1;
  }
  *mark = markFlag(position);
  std::memset(&itemText.itemBuffer, 0, sizeof itemText.itemBuffer);
  loadEditorText(&itemText.itemBuffer, record);
  splitLines(&itemText.itemBuffer, &itemText.lineLengths, kCardLineWidth);
  return 0;
}

int storeNewCard(int mark) {
  const int position = cardDriver.table->storeInput(-1, mark);
  // Both negative store results, -2 and -1, become the single failure value -1.
  return position >= 0 ? position : -1;
}

int openCardArea() { return startCardStore(); }

int closeCardArea() {
  const int saved = saveStore();
  closeStore();
  return saved;
}

const AreaMoveHooks kCardMoveHooks = [] {
  AreaMoveHooks hooks;
  hooks.readCurrent = readCurrentCard;
  hooks.storeNew = storeNewCard;
  hooks.removeAt = deleteItem;
  hooks.openArea = openCardArea;
  hooks.closeArea = closeCardArea;
  return hooks;
}();

}  // namespace

void transferCurrentItem(int toOpenArea) {
  const int position = cardDriver.current - 1;
  const int top = cardDriver.top;
  const int moved = toOpenArea != 0
                        ? transferToOpenArea(kCardMoveHooks, position, cardDriver.table->mode != 3)
                        : transferToSecretArea(kCardMoveHooks, position);
  resetInputState();
  drawCardFrame();
  if (moved >= 0) {
    showIndexAround(moved, moved, 1);
  } else if (position < itemStore.itemCount) {
    showIndexAround(top, position, 1);
  } else {
    showHomeView();
  }
}

void noteInputForSecret(const CardEvent &event) { noteInputBeforeSecret(event.key, event.choice, event.character); }
