// The secret area's screens, its mode and the moves of items between the
// areas, over its records and files (secret/secret_records.h).
#pragma once
#include <cstdint>

#include "screen/input.h"
#include "secret/secret_records.h"

// --- The screens and the entry (secret/secret_screen.cpp, password_entry.cpp)

void drawSecretLeftPanel();
// Row 7 of the left panel; REGISTERED and OK are followed by a short pause.
enum LeftPanelState : int { kStateNotRegistered = 0, kStateRegistered = 1, kStatePasswordOk = 2 };
void showLeftPanelState(int state);
// The password panel on the right, titled "S E C R E T" or, for a transfer,
// "TRANSFER TO SECRET AREA".
void drawPasswordPanel(int transfer);
void showRowMessage(const char *left, const char *right);  // "PASSWORD" "MISMATCH !!" on row 11
void clearTypingArea(int withMessageRow);
void shortPause();

struct PasswordEntry {
  uint8_t text[kPasswordLimit + 1];  // wiped once the entry has been used
  int length;
  int choice;  // the mode choice that ended the entry (6 SECRET)
};
// Typing in the right panel, echoed as a mask.  Checking: ends on SECRET
// only with the right password (a wrong one shows "MISMATCH !!" and starts
// again), or on another mode choice.  The result is the length (0 when
// another mode was chosen).
int enterPassword(int registering, PasswordEntry *entry);
// Wipes a typed password out of memory.
void wipePasswordEntry(PasswordEntry *entry);

// --- The mode and the transfers (secret/secret_area.cpp, secret_transfer.cpp)

// The SECRET mode choice: opens or closes the area, or changes the password;
// returns the next ModeId.
int runSecretArea();

// What a mode lends the move of its current item between the areas.
struct AreaMoveHooks {
  // The item (ItemBuffer, LineLengths and mark) read into the shared buffers.
  int (*readCurrent)(int position, int *mark) = nullptr;
  // Stores the shared buffers as a new item with the mark in the data set
  // that is open; its position, or -1 with nothing stored.
  int (*storeNew)(int mark) = nullptr;
  // Removes the item at position of the open data set; 0 or -1.
  int (*removeAt)(int position) = nullptr;
  // Sets the store's paths of the area that the secret switch names and
  // opens the data set there; 0 or -1.
  int (*openArea)() = nullptr;
  // Saves and closes the open data set; 0 or -1.
  int (*closeArea)() = nullptr;
};
// The item at `position` moves into the other area: it is stored there
// first and deleted here only when that worked, so that a failed write
// leaves it in one area, or at worst in both, never in neither; when a
// message shows, the item is still in its own area.  On success the other
// area stays open (the secret switch switched) and the result is the item's
// position there; else its own area is open again and the result is -1.
int moveItemToOtherArea(const AreaMoveHooks &hooks, int position);
// "7 DATA ITEM TO SECRET AREA": the password (registering one when there is
// none), the confirmation, the move.  The position in the secret area, or -1
// when nothing moved (the open area is open again).
int transferToSecretArea(const AreaMoveHooks &hooks, int position);
// "7 DATA ITEM TO OPEN AREA": the confirmation and the move.  `cardLayout`
// for Telephone and Business card, whose label column is filled again.
int transferToOpenArea(const AreaMoveHooks &hooks, int position, int cardLayout);
// Every input event of a data mode, so that SECRET right after CLEAR (with
// only the key bar paged in between) is known.
void noteInputBeforeSecret(int key, const MenuChoice &choice, int character);
// Opens or closes the area for the modes: the secret switch, the key, the
// SECRET icon.
void openSecretArea();
void closeSecretArea();
