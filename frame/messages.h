// Fatal exit, disk error reporting and the message boxes.
#pragma once
#include "screen/keys.h"

enum DiskErrorKind { kDiskOpen = 1, kDiskRead = 2, kDiskWrite = 3 };

// Code 0 returns at once; any other code ends the program with exit code 1.
void fatalExit(int code);
// error: the DOS error code, 0 when the call reported success, -1 for a short write.
int reportDiskError(int error, int kind);
void showErrorBox(int number);
int showNotFoundBox(int number);

// What a box asks of the mode under it; each mode sets the hooks it needs
// when it starts and clears them when it ends (all may be null).
struct MessageHooks {
  // Esc closed an error box while the data input was open (card modes).
  void (*discardDataInput)() = nullptr;
  // The editor's extent goes back to 0.
  void (*clearEditExtent)() = nullptr;
  // The Schedule redraws the current date's schedule and resets its times.
  void (*redrawSchedule)() = nullptr;
  // Left or Right in a not-found box: back to the text under input.
  void (*returnToInput)(int boxNumber) = nullptr;
  // A character in a not-found box starts a new search line: clear the item.
  void (*startNewSearchLine)() = nullptr;
};
extern MessageHooks messageHooks;

// The number of the last box shown (-1 none): lets tests see what the user saw.
extern int lastErrorBoxShown;
void resetMessages();
