// Fatal exit and the message boxes; pqdtool's way of showing what the data
// layer reports (store/report.h, whose reportDiskError the modes call too).
#pragma once
#include "screen/keys.h"
#include "store/report.h"

// Code 0 returns at once; any other code ends the program with exit code 1.
void fatalExit(int code);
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
// Also makes the message boxes the data layer's report sink again.
void resetMessages();
// The sink: the event's box (the text cursor kept around a file call's), or
// fatalExit.
void showReportedEvent(const ReportEvent &event);
