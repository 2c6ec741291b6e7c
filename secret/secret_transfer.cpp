// Moving the current item of a mode between the open and the secret area.
#include <cstring>

#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "secret/move_reports.h"
#include "secret/secret.h"
#include "store/items.h"

namespace {

struct ItemCopy {
  ItemBuffer item;
  LineLengths lines;
  int mark;
};

void keepCopy(ItemCopy *copy) {
  copy->item = itemText.itemBuffer;
  copy->lines = itemText.lineLengths;
}

void giveBack(const ItemCopy &copy) {
  itemText.itemBuffer = copy.item;
  itemText.lineLengths = copy.lines;
}

void switchArea() { setSecretSwitch(itemStore.secretSwitch != 0 ? 0 : 1); }

// Y or y: 1; N, n or Esc: 0.
int askYesNo() {
  for (;;) {
    MenuChoice choice;
    const KeyCode key = waitMenuEvent(&choice);
    if (key == 'Y' || key == 'y') {
      return 1;
    }
    if (key == 'N' || key == 'n' || key == kKeyEsc) {
      return 0;
    }
  }
}

void showMoved(int position) {
  if (position < 0) {
    return;
  }
  if (itemStore.secretSwitch != 0) {
    drawModeIcon(kModeSecret, kMagenta);
  } else {
    drawModeIcon(kModeSecret, kBlue);
  }
}

}  // namespace

int moveItemToOtherArea(const AreaMoveHooks &hooks, int position) {
  ItemCopy copy{};
  if (hooks.readCurrent(position, &copy.mark) != 0) {
    return -1;
  }
  keepCopy(&copy);
  // Until the item has left its own area, anything reported stops the move,
  // also a failed read after which an area opened all the same: what the
  // message says failed, the item stays where it was.
  MoveReports reports;
  // The other area first: until the item is stored and saved there, its own
  // area keeps it untouched.
  if (hooks.closeArea() != 0 || reports.any()) {
    hooks.openArea();
    giveBack(copy);
    return -1;
  }
  switchArea();
  int there = hooks.openArea() == 0 && !reports.any() ? hooks.storeNew(copy.mark) : -1;
  if (hooks.closeArea() != 0 || reports.any()) {
    there = -1;  // perhaps stored but not saved: it stays at home too
  }
  switchArea();
  if (hooks.openArea() != 0 || there < 0) {
    // Nothing stored (full, a failed write, a schedule alarm that clashes),
    // or the item's own area did not open again: it goes on where it was.
    giveBack(copy);
    return -1;
  }
  // Now it leaves its own area, unless the item there is not the one that
  // was copied; a delete that fails leaves it in both areas rather than in
  // neither, and the mode goes on where the message says it still is.
  ItemCopy check{};
  const bool same = hooks.readCurrent(position, &check.mark) == 0 &&
                    std::memcmp(itemText.itemBuffer.text, copy.item.text, kItemSize) == 0;
  if (!same || reports.any() || hooks.removeAt(position) != 0) {
    giveBack(copy);
    return -1;
  }
  // The item is stored in the other area and gone from its own: the move
  // has happened.  What follows only tidies (the save here, which the next
  // load would finish as well) or opens the other area for the mode to go
  // on in: nothing of it is a failure of the move, and nothing is shown
  // unless that area does not open.
  reports.hold();
  hooks.closeArea();
  reports.drop();
  switchArea();
  reports.hold();
  if (hooks.openArea() == 0) {
    reports.drop();
    giveBack(copy);
    showMoved(there);
    return there;
  }
  // The other area does not open again, so the mode cannot go on there: the
  // item goes back into its own area, as after a store that failed, and the
  // message says why it did not move.
  hooks.closeArea();
  switchArea();
  if (hooks.openArea() == 0) {
    giveBack(copy);
    hooks.storeNew(copy.mark);
  }
  reports.showKept();
  giveBack(copy);
  return -1;
}

int transferToSecretArea(const AreaMoveHooks &hooks, int position) {
  ItemCopy copy{};
  keepCopy(&copy);
  drawPasswordPanel(1);
  PasswordEntry entry;
  bool registered = false;
  const int record = readPasswordRecord();
  if (record < 0) {
    giveBack(copy);
    return -1;
  }
  if (record != 0) {
    // The right password is enough: a secret pair that does not carry the
    // key is refused by its load, and the item then stays where it is.
    enterPassword(0, &entry);
    const int choice = entry.choice;
    wipePasswordEntry(&entry);
    if (choice != kModeSecret) {
      giveBack(copy);
      return -1;
    }
  } else {
    showRowMessage("PASSWORD", "NOT REGISTERED !!");
    enterPassword(1, &entry);
    if (entry.choice != kModeSecret) {
      wipePasswordEntry(&entry);
      giveBack(copy);
      return -1;
    }
    printAt(38, 11, "                              ", kWhite, kBlack);
    printAt(47, 11, "REGISTERED !!", kWhite, kBlack);
    shortPause();
    int written = deleteSecretFiles();
    if (written == 0) {
      secretState.scrambleKey = newScrambleKey();
      written = writePasswordRecord(entry.text, entry.length);
    }
    wipePasswordEntry(&entry);
    if (written != 0) {
      giveBack(copy);
      return -1;
    }
    registered = true;
  }
  if (!registered) {
    printAt(36, 11, "                              ", kWhite, kBlack);
    printAt(42, 11, "PASSWORD", kWhite, kBlack);
    printAt(52, 11, "OK !!", kWhite, kBlack);
    shortPause();
  }
  printAt(36, 11, "                              ", kWhite, kBlack);
  printAt(42, 11, " TRANSFER ?", kWhite, kBlack);
  printAt(42, 13, "YES (Y) / NO (N)", kWhite, kBlack);
  if (askYesNo() == 0) {
    giveBack(copy);
    return -1;
  }
  setScrambleKey(secretState.scrambleKey);
  makeSecretFilesOwnerOnly();
  const int moved = moveItemToOtherArea(hooks, position);
  input.keyBarPage = 3;
  drawKeyBar(3, kWhite, kCyan);
  return moved;
}

int transferToOpenArea(const AreaMoveHooks &hooks, int position, int cardLayout) {
  const int bottom = frameState.workAreaBottom;
  if (cardLayout != 0) {
    drawBox(267, bottom, 545, 265, kBlack, 1);
    drawBox(143, bottom, 266, 265, kCyan, 1);
    drawBox(143, 267, 417, 286, kCyan, 1);
    printAtPixel(168, 268, "TRANSFER TO OPEN AREA", kWhite, kCyan);
  } else {
    drawBox(279, bottom, 545, 265, kBlack, 1);
  }
  printAt(39, 7, "TRANSFER TO OPEN AREA", kWhite, kBlack);
  printAt(42, 9, "YES (Y) / NO (N)", kWhite, kBlack);
  if (askYesNo() == 0) {
    return -1;
  }
  return moveItemToOtherArea(hooks, position);
}
