// The DATA COMMUNICATION menu of every mode ("3 DATA COMMUNICATION" of the
// FUNCTION menu) with its TRANSMIT menu, its confirmations and date ranges,
// and the windows that transmit and receive show while they run.
#pragma once
#include <cstdint>

#include "comm/transmit.h"
#include "screen/input.h"

// What the mode must do after the menu.
enum DataCommunicationResult : int {
  kCommNothing = 0,      // redraw the mode screen
  kCommReceive = 1,      // receiveRequested is set: save the files and return
  kCommTransmitAll = 2,  // transmitAllRequested is set: the same
};

// What only the mode can show: its own lists for the picks.  A null hook
// leaves that choice doing nothing.
struct DataCommunicationHooks {
  // Card modes: the selection list over the index (SET picks, Enter sends):
  // 1 when confirmed with at least one item, 0 when cancelled.
  int (*selectItems)(SelectionList *list) = nullptr;
  // SCHEDULE: the item to send, 1 with *position, 0 when cancelled.
  int (*pickScheduleItem)(int *position) = nullptr;
  // CALENDAR: the month to send, 1 with *year (1901..2099) and *month.
  int (*pickMonth)(int *year, int *month) = nullptr;
  // "4 PRINT": runs the print menu of the mode (null: the choice is not offered).
  void (*print)() = nullptr;
  // The data panel of TELEPHONE or BUSINESS CARD is shown: the
  // confirmation's title goes over its label column.
  int dataPanelShown = 0;
};

// mode: the ModeId (1..5).  Runs the menu and the transmit chosen in it; the
// mode redraws its screen afterwards.
int dataCommunicationMenu(int mode, const DataCommunicationHooks *hooks);

// START and END of MODE DATA ITEMS in SCHEDULE (withDay) and CALENDAR, under
// `title`; 1 with the dates, 0 when cancelled or the start is after the end.
int readDateRange(const char *title, int withDay, Date *start, Date *end);

// " TRANSMIT  ENTER(YES)/ESC(NO)" under the right panel with a title in the
// title bar; 1 for yes.  Also used by the selection list.
int confirmTransmit(const char *title, int dataPanelShown);
constexpr const char *kTransmitPrompt = " TRANSMIT  ENTER(YES)/ESC(NO)";

// What the modes' pickers show under the panel and beside a picked item:
// the transmit's texts, or those of PRINT and FILE CONVERT while they pick.
struct PickTexts {
  const char *prompt = kTransmitPrompt;
  uint8_t selectionGlyph = 19;
};
extern PickTexts pickTexts;

int transmitPromptRow();
// A click on the prompt's YES (1) or NO (0); -1 elsewhere.
int transmitPromptClick(ScreenPoint point);

// The windows.  The transmit progress window of the menu's choices; the
// all-data transmit and the receive take the whole work area.
void drawTransmitWindow();
void drawAllDataWindow();
void drawReceiveWindow(int mode);
// The mode whose items go or come now: its name in the left title bar and
// its icon highlighted in the mode strip.
void showExchangeMode(int mode);
// Fills exchangeReporting with these windows (pqdtool does it at start).
void installExchangeReporting();
// Runs the all-data transmit that a mode asked for and clears the request;
// the mode whose items were last sent becomes the current mode.  Called by
// the main loop.
void runRequestedTransmitAll();
