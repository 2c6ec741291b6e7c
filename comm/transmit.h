// The sending side of the data communication: the loops that read items
// from the open data set (or from every data set, for ALL DATA), turn them
// into records and hand them to the serial driver one item at a time.
//
// Every operation runs a whole exchange: the port is opened, the organizer
// called, the items sent, the exchange end record sent, the port given back.
// Results are 0 for success and -1 for a failure or a cancel; the message
// has been shown in the progress window through exchangeReporting.
#pragma once
#include <cstdint>

#include "schedule/dates.h"

constexpr int kSelectionLimit = 100;  // items picked for SELECTED DATA ITEMS
constexpr int kResendLimit = 10;      // sends of one item the organizer may ask for

// Answers of one item send.
constexpr int kSendDone = 0;
constexpr int kSendStopped = 128;
constexpr int kSendResend = 63;

// The texts of the progress window.
constexpr const char *kTransmitErrorText = "TRANSMIT ERROR !";
constexpr const char *kReceiveErrorText = "RECEIVE ERROR ! ";
constexpr const char *kStopText = "   S T O P !    ";

// What the exchange shows and asks while it runs.  pqdtool fills it with its
// progress window; null hooks show nothing and never cancel.
struct ExchangeReporting {
  // A message in place of the window's text ("TRANSMIT ERROR !" ...), and
  // the second line of a port failure (may be empty).
  void (*message)(const char *text, const char *detail) = nullptr;
  // The mode whose items are being sent or stored now (title bar, mode
  // indicator).
  void (*modeChanged)(int mode) = nullptr;
  // Esc (or its click) since the last call: the user cancels.
  int (*cancelRequested)() = nullptr;
  // A received item that is not stored, and why (two lines: "THAT TIME
  // ALREADY" "SET FOR SCHEDULE ALARM !" ...); the receive goes on.
  void (*itemDropped)(const char *reason, const char *detail) = nullptr;
};
extern ExchangeReporting exchangeReporting;

// The picked items of SELECTED DATA ITEMS: index positions, ascending.
struct SelectionList {
  int16_t positions[kSelectionLimit] = {};
  int16_t count = 0;
};
// SET on a position: added in order, or removed when it was in the list; at
// the limit nothing changes.  1 when it is now selected, 0 when not.
int toggleSelection(SelectionList *list, int position);
int selectionHas(const SelectionList *list, int position);

struct TransmitState {
  int16_t lastModeSent = 0;  // the mode header goes out when the mode changes
  int16_t resends = 0;       // of the item being sent
  int32_t itemsSent = 0;     // acknowledged in this exchange
};
extern TransmitState transmitState;
void resetTransmit();

// The card modes (TELEPHONE, BUSINESS CARD, MEMO), on the open data set.
int transmitSelectedItems(int mode, const SelectionList *list);
int transmitModeItems(int mode);
// The open schedule: the item at a key position; every item from one date
// to another.
int transmitScheduleItem(int position);
int transmitScheduleRange(Date start, Date end);
// The calendar file (open): one month (year 1901..2099); every month with a
// highlighted day from one month to another (the days of the dates unused).
int transmitMonth(int year, int month);
int transmitCalendarRange(Date start, Date end);
// Every data set of the area in use (the secret files inside the secret
// area): opens and closes each itself, so no mode may have its files open.
// *lastMode gets the mode whose items were being sent when it ended (it is
// left as it was when the organizer was never reached).
int transmitAllData(int *lastMode);
// The same for the modes named (ModeIds, in the order given) in one exchange.
int transmitModes(const int *modes, int count, int *lastMode);

// The pieces, for the receive and the tests.  The send buffer is the
// driver's.  sendBufferedItem: 0, kSendStopped or kSendResend.
int connectOrganizer();
int sendBufferedItem();
int sendExchangeEnd();
// Opens the port from the settings and the line parameters; -1 (shown) when
// the host's device cannot be had.
int openExchangePort();
// Polls the driver until it is no longer busy, pumping the host between
// polls whatever the hooks are: its status, or kExchangeEscaped when the
// user cancelled.
constexpr int kExchangeEscaped = -2;
int awaitDriver();
