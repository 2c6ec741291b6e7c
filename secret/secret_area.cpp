// The SECRET mode choice: the first registration, the password check that
// opens the area, closing it again, and the password change after CLEAR.
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "function/function_menu.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "secret/secret.h"
#include "store/items.h"

namespace {

// The mode the area hands back to: the data mode whose icon is highlighted.
int handBack() { return frameState.highlightedModeIcon >= 1 ? frameState.highlightedModeIcon : static_cast<int>(kModeTelephone); }

// A mode choice that ends an attempt: 1 to 5 run, anything else hands back.
int chosenOrHandBack(int mode) { return mode >= kModeTelephone && mode <= kModeCalendar ? mode : handBack(); }

void showKeyBarPage(int page) {
  if (input.keyBarPage != page) {
    input.keyBarPage = page;
    drawKeyBar(page, kWhite, kCyan);
  }
}

// The attempt ends with the area closed.
int leaveClosed(int mode) {
  setSecretSwitch(0);
  showKeyBarPage(2);
  return chosenOrHandBack(mode);
}

// A new registration: the old secret files out of the way first (moved
// aside when they hold items), then the record with a new scramble key.
int registerPassword(const PasswordEntry &entry) {
  if (deleteSecretFiles() != 0) {
    return -1;
  }
  secretState.scrambleKey = newScrambleKey();
  return writePasswordRecord(entry.text, entry.length);
}

// The hash alone says whether the password is right.  A secret pair whose
// stamp does not match the key is damaged or another registration's: the
// store refuses to load it (READ ERROR) when its mode is chosen, leaving it
// untouched, and the other modes of the area open as usual.
int checkPassword() {
  drawPasswordPanel(0);
  PasswordEntry entry;
  enterPassword(0, &entry);
  const int choice = entry.choice;
  wipePasswordEntry(&entry);
  if (choice != kModeSecret) {
    return leaveClosed(choice);
  }
  showLeftPanelState(kStatePasswordOk);
  openSecretArea();
  return handBack();
}

int firstRegistration() {
  showLeftPanelState(kStateNotRegistered);
  if (frameState.dataInState != 0) {
    shortPause();
  }
  while (frameState.dataInState == 0) {
    MenuChoice choice;
    nextMenuEvent(&choice);
    if (choice.mode != 0 && choice.mode != kModeSecret) {
      return leaveClosed(choice.mode);
    }
    if (choice.command == kCommandInOut) {
      toggleInIndicator();
    }
  }
  drawPasswordPanel(0);
  PasswordEntry entry;
  enterPassword(1, &entry);
  if (entry.choice != kModeSecret) {
    wipePasswordEntry(&entry);
    return leaveClosed(entry.choice);
  }
  showLeftPanelState(kStateRegistered);
  const int written = registerPassword(entry);
  wipePasswordEntry(&entry);
  if (written != 0) {
    return leaveClosed(0);
  }
  openSecretArea();
  return handBack();
}

// Inside the area, SECRET right after CLEAR: a new password for the same
// scramble key and the same files.
int changePassword() {
  drawSecretLeftPanel();
  drawPasswordPanel(0);
  for (;;) {
    MenuChoice choice;
    nextMenuEvent(&choice);
    if (choice.mode != 0) {
      return chosenOrHandBack(choice.mode);
    }
    if (choice.command == kCommandInOut) {
      toggleInIndicator();
    } else if (choice.command == kCommandFunction && frameState.dataInState != 0 &&
               functionMenu(kMenuSecretScreen) == kFnDataItemEdit) {
      break;
    }
  }
  PasswordEntry entry;
  enterPassword(1, &entry);
  if (entry.choice == kModeSecret) {
    showLeftPanelState(kStateRegistered);
    writePasswordRecord(entry.text, entry.length);
  }
  const int mode = entry.choice;
  wipePasswordEntry(&entry);
  return mode == kModeSecret ? handBack() : chosenOrHandBack(mode);
}

}  // namespace

void noteInputBeforeSecret(int key, const MenuChoice &choice, int character) {
  if (choice.mode == kModeSecret) {
    return;  // SECRET itself reads what came before it
  }
  if (key == kKeyF9 && choice.command == 0) {
    return;  // turning the page of the key bar is no input
  }
  const bool clear = character < 0 && choice.mode == 0 && choice.command == kCommandClear;
  secretState.clearedBeforeSecret = clear ? 1 : 0;
}

void openSecretArea() {
  makeSecretFilesOwnerOnly();
  setSecretSwitch(1);
  setScrambleKey(secretState.scrambleKey);
  drawModeIcon(kModeSecret, kMagenta);
}

void closeSecretArea() {
  setSecretSwitch(0);
  drawModeIcon(kModeSecret, kBlue);
}

int runSecretArea() {
  const int cleared = secretState.clearedBeforeSecret;
  secretState.clearedBeforeSecret = 0;
  if (itemStore.secretSwitch != 0) {
    if (cleared != 0) {
      return changePassword();
    }
    closeSecretArea();
    return handBack();
  }
  setSecretSwitch(1);
  drawSecretLeftPanel();
  const int record = readPasswordRecord();
  if (record < 0) {
    return leaveClosed(0);
  }
  if (record != 0) {
    return checkPassword();
  }
  return firstRegistration();
}
