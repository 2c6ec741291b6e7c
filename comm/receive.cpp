// The receive exchange: waiting for the organizer's call, one block after
// the other, re-synchronising after a line error.
#include "comm/receive.h"

#include <cstring>

#include "comm/exchange_files.h"
#include "comm/serial_driver.h"
#include "comm/transmit.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "store/items.h"
#include "store/modes.h"

// Shared by the functions below: openMode tells which files must be closed, and parse carries the
// mode and skip flag from one block to the next.
ReceiveState receiveState;

void resetReceive() { receiveState = ReceiveState{}; }

namespace {

constexpr int kEscaped = kExchangeEscaped;

void show(const char *text, const char *detail = "") {
  if (exchangeReporting.message != nullptr) {
    exchangeReporting.message(text, detail);
  }
}

// Why a dropped schedule item was dropped, where the alarm clash is told.
void showDropped(const char *first, const char *second) {
  if (exchangeReporting.itemDropped != nullptr) {
    exchangeReporting.itemDropped(first, second);
  }
}

// Makes the files of `mode` the open ones. The old mode is closed and saved first; a failure on
// either side returns -1, which ends the receive.
int switchFiles(int mode) {
  ReceiveState &s = receiveState;
  if (s.openMode == mode) {
    return 0;
  }
  if (s.openMode != 0) {
    int saved = closeModeData(s.openMode, true);
    // Cleared before the result is checked, so that endReceive does not close the same files again
    // after a failed save.
    s.openMode = 0;
    if (saved != 0) {
      return -1;
    }
  }
  if (openModeData(mode) != 0) {
    return -1;
  }
  s.openMode = static_cast<int16_t>(mode);
  if (exchangeReporting.modeChanged != nullptr) {
    exchangeReporting.modeChanged(mode);
  }
  return 0;
}

int storeCard(const ReceivedItem *item) {
  // The item is const, so the text is normalized in a copy.
  ItemBuffer text = item->text;
  LineLengths lines = {};
  normalizeItemText(&text, &lines, kCardLineWidth);
  // Memos keep the order they came in; the others take their place in the
  // mode's order.
  int position = item->mode == kModeMemo
                     ? appendItemAt(&text, item->marked, kCardItemLimit, itemStore.itemCount)
                     : appendItem(&text, item->marked, kCardItemLimit);
  return position < 0 ? -1 : 0;
}

int storeSchedule(const ReceivedItem *item) {
  const ScheduleFields &f = item->schedule;
  // A dropped item returns 0, not -1: the receive goes on and the block is still acknowledged.
  if (item->badDateTime != 0) {
    showDropped("IMPOSSIBLE DATE OR TIME ", "ITEM NOT STORED !       ");
    ++receiveState.itemsDropped;
    return 0;
  }
  ScheduleItem values;
  values.date = Date{static_cast<int16_t>(f.year + kYearBase), f.month, f.day};
  // Times that were not sent keep the defaults of ScheduleItem; the hour alone decides whether a
  // time is present.
  if (f.startHour != kAbsent) {
    values.times.startHour = f.startHour;
    values.times.startMinute = f.startMinute;
  }
  if (f.endHour != kAbsent) {
    values.times.endHour = f.endHour;
    values.times.endMinute = f.endMinute;
  }
  if (f.alarmHour != kAbsent) {
    values.alarmHour = f.alarmHour;
    values.alarmMinute = f.alarmMinute;
    values.alarmSwitch = 1;
  }
  values.mark = static_cast<int16_t>(item->marked);
  ItemBuffer text = item->text;
  LineLengths lines = {};
  int result = insertScheduleItem(&text, &lines, values);
  // -2 is the alarm clash, which costs just this item; other results go back to the caller, where
  // nonzero ends the receive.
  if (result == -2) {
    showDropped("THAT TIME ALREADY       ", "SET FOR SCHEDULE ALARM !");
    ++receiveState.itemsDropped;
    return 0;
  }
  return result;
}

int storeMonth(const ReceivedItem *item) {
  if (item->badDateTime != 0) {
    showDropped("IMPOSSIBLE DATE OR TIME ", "ITEM NOT STORED !       ");
    ++receiveState.itemsDropped;
    return 0;
  }
  int year = item->schedule.year + kYearBase;
  int month = item->schedule.month;
  int index = -1;
  // The lookup is given the year as received, counted from kYearBase, while ensureMonthRecord
  // below is given the full year.
  if (findMonthRecord(item->schedule.year, month, &index) == 0) {
    for (int day = 1; day <= monthLength(year, month); ++day) {
      if (testDayBit(index, day) != 0) {
        ++receiveState.itemsDropped;  // a month with highlights stays as it is
        return 0;
      }
    }
  } else {
    index = ensureMonthRecord(year, month);
    if (index < 0) {
      if (calendarReporting.showMessage != nullptr) {
        calendarReporting.showMessage(kCalendarFullBox);
      }
      return -1;
    }
  }
  for (int day = 1; day <= 31; ++day) {
    // Days are packed from the top bit down: day 1 is bit 7 of days[0], and day 10 gives byte 9 /
    // 8 = 1, bit 7 - 1 = 6. Clear bits are written too, so the record ends up equal to what was
    // received.
    int bit = (item->days[(day - 1) / 8] >> (7 - (day - 1) % 8)) & 1;
    setDayBit(index, day, bit);
  }
  // The month table is kept in memory; it is written when the files are
  // switched or the receive ends, as the calendar's own changes are.
  return 0;
}

// Waits for the organizer's CR LF: 0, or -1 (shown) when the receive ends.
int awaitCall() {
  // The order matters: serialNextBlock sets the status to busy or done itself, and clearing
  // afterwards would overwrite a busy with done.
  serialClearStatus();
  serialNextBlock();
  int status = awaitDriver();
  switch (status) {
    case kSerialDone:
      return 0;
    case kEscaped:
    case kSerialStopped:
      show(kStopText);
      return -1;
    case kSerialPortFailure:
      show(serialFailureText(), serialFailureDetail());
      return -1;
    default:
      show(kReceiveErrorText);
      return -1;
  }
}

// The common way out of receiveAllData: it closes the port, then saves and closes the files still
// open. *lastMode is written just for a valid mode, and parse.mode starts as the active one.
int endReceive(int result, int *lastMode) {
  ReceiveState &s = receiveState;
  serialClose();
  if (s.openMode != 0) {
    closeModeData(s.openMode, true);
    s.openMode = 0;
  }
  if (s.parse.mode >= kModeTelephone && s.parse.mode <= kModeCalendar) {
    *lastMode = s.parse.mode;
  }
  return result;
}

// One block handed over: 1 to go on, 0 for the exchange end, -1 to end.
int takeBlock() {
  ReceiveState &s = receiveState;
  // The parse state goes in and out, so an item may build up over several blocks before `ended` is
  // set.
  int parsed = parseBlock(serialBlock(), kBlockBufferSize, &s.parse, &s.item);
  if (parsed == kBlockMalformed) {
    show(kReceiveErrorText);
    serialCommand(kCommandFinishStop);
    return -1;
  }
  if (parsed == kBlockExchangeEnd) {
    return 0;
  }
  // While skip is set, or the item has not ended, nothing is stored, but the block still goes on
  // to the status check below.
  if (s.parse.skip == 0 && s.item.ended != 0) {
    if (storeReceivedItem(&s.item) != 0) {
      // The organizer gets a stop in place of the acknowledgement, so it does not count the item
      // as received.
      serialCommand(kCommandFinishStop);
      return -1;
    }
  }
  // The driver runs on interrupts, so the line may have stopped or failed while the item was being
  // stored. The status is read again and no acknowledgement follows in that case.
  uint16_t status = serialStatus();
  if (status == kSerialStopped) {
    show(kStopText);
    return -1;
  }
  if (status == kSerialLineError) {
    show(kReceiveErrorText);
    return -1;
  }
  // Can be called for any block: the driver sends the acknowledgement only when the block owes
  // one, and once.
  serialAckItem();
  return 1;
}

}  // namespace

int storeReceivedItem(const ReceivedItem *item) {
  // The range check comes first, so switchFiles is not asked to open files for an unknown mode.
  if (item->mode < kModeTelephone || item->mode > kModeCalendar || switchFiles(item->mode) != 0) {
    return -1;
  }
  int result;
  if (item->mode == kModeSchedule) {
    result = storeSchedule(item);
  } else if (item->mode == kModeCalendar) {
    result = storeMonth(item);
  } else {
    result = storeCard(item);
  }
  if (result == 0) {
    ++receiveState.itemsStored;
  }
  return result;
}

// Opens the port, waits for the call, then takes blocks until the end record or a failure. Each
// turn arms the driver, waits for its status and hands a finished block to takeBlock.
int receiveAllData(int active, int *lastMode) {
  resetReceive();
  ReceiveState &s = receiveState;
  // Returns go through here, early failures included, so that neither the port nor the files stay
  // open.
  auto finish = [lastMode](int result) { return endReceive(result, lastMode); };
  s.parse.mode = static_cast<int16_t>(active);
  // Items are passed over until the organizer's mode header says where they belong.
  s.parse.skip = 1;
  if (active >= kModeTelephone && active <= kModeCalendar && switchFiles(active) != 0) {
    return finish(-1);
  }
  if (openExchangePort() != 0 || awaitCall() != 0) {
    return finish(-1);
  }
  for (;;) {
    serialClearStatus();
    serialNextBlock();
    int status = awaitDriver();
    switch (status) {
      case kEscaped:
        show(kStopText);
        // The organizer may still be sending when Esc is pressed, so it is told to stop. The
        // kSerialStopped case sends nothing, as the driver has already ended the link.
        serialCommand(kCommandFinishStop);
        return finish(-1);
      case kSerialDone: {
        int taken = takeBlock();
        if (taken <= 0) {
          return finish(taken == 0 ? 0 : -1);
        }
        break;
      }
      case kSerialStopped:
        show(kStopText);
        return finish(-1);
      case kSerialLineError:
        // The driver has answered the bad record; the organizer calls again
        // and the records up to its next mode header are not used.
        if (openExchangePort() != 0 || awaitCall() != 0) {
          return finish(-1);
        }
        // The new call does not reset the parse state, so the flag is set by hand; otherwise
        // records could be stored under the mode from before the error.
        s.parse.skip = 1;
        break;
      case kSerialPortFailure:
        // No stop command here: the port itself has failed, so there is no line to send it on.
        show(serialFailureText(), serialFailureDetail());
        return finish(-1);
      // Other statuses, such as a time-out, end the receive as an error, and the organizer is told
      // to stop.
      default:
        show(kReceiveErrorText);
        serialCommand(kCommandFinishStop);
        return finish(-1);
    }
  }
}

