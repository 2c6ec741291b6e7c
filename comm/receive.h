// The receiving side: the organizer calls, sends its items one block at a
// time, and each item is stored in the files of its mode (switching the open
// data set as the modes change) before it is acknowledged, so that every
// item the organizer saw acknowledged is on the disk whatever ends the
// exchange.
#pragma once
#include <cstdint>

#include "comm/exchange_format.h"

struct ReceiveState {
  int16_t openMode = 0;      // the mode whose files are open, 0 none
  ReceiveParseState parse;   // the current receive mode and the skip flag
  int32_t itemsStored = 0;   // in this exchange
  int32_t itemsDropped = 0;  // alarm clashes, dates that cannot exist, months kept
  ReceivedItem item;
};
extern ReceiveState receiveState;
void resetReceive();

// The receive exchange, from the active mode (its files closed).  0 after
// the exchange end record, -1 otherwise; *lastMode gets the mode of the last
// mode header received (it is left as it was when none came).
int receiveAllData(int activeMode, int *lastMode);
// The same from pqdtool's current mode (frameState.currentMode): clears
// receiveRequested and leaves that last mode as the current mode.
int runReceive();
// The receive that a mode asked for, with its window: the main loop calls it.
void runRequestedReceive();

// One parsed item into the open files of its mode (the files switched first
// when needed): 0 stored or dropped with its message, -1 when the receive
// must end (shown).
int storeReceivedItem(const ReceivedItem *item);
