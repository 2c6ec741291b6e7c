// The transmit loops: one exchange from the call to the exchange end record.
#include "comm/transmit.h"

#include <cstring>

#include "comm/exchange_files.h"
#include "comm/exchange_format.h"
#include "comm/line_parameters.h"
#include "comm/serial_driver.h"
#include "store/modes.h"
#include "frame/settings.h"
#include "platform/host.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "store/items.h"

ExchangeReporting exchangeReporting;
TransmitState transmitState;

void resetTransmit() { transmitState = TransmitState{}; }

namespace {

constexpr int kEscaped = kExchangeEscaped;

void show(const char *text, const char *detail = "") {
  if (exchangeReporting.message != nullptr) {
    exchangeReporting.message(text, detail);
  }
}

bool cancelled() {
  return exchangeReporting.cancelRequested != nullptr && exchangeReporting.cancelRequested() != 0;
}

void showPortFailure() { show(serialFailureText(), serialFailureDetail()); }

void stopByUser() {
  show(kStopText);
  serialCommand(kCommandFinishStop);
}

// The records of one card item at a position of the open data set into the
// driver's send buffer.
int bufferCardItem(int mode, int position) {
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return -1;
  }
  RecordWriter writer;
  startRecords(&writer, serialSendBuffer(), kSendBufferSize);
  if (buildCardItem(&writer, mode, record, markFlag(position), &transmitState.lastModeSent) != 0) {
    return -1;
  }
  return finishRecords(&writer) < 0 ? -1 : 0;
}

int bufferScheduleItem(int position) {
  ScheduleKey key = scheduleKeyAt(position);
  uint8_t record[kItemSize];
  if (readItem(record, keyRecordNumber(key) - 1, kItemSize) != 0) {
    return -1;
  }
  ScheduleFields fields;
  fields.year = key.year;
  fields.month = key.month;
  fields.day = key.day;
  fields.startHour = key.startHour;
  fields.startMinute = key.startMinute;
  fields.endHour = key.endHour;
  fields.endMinute = key.endMinute;
  fields.alarmHour = key.alarmHour;
  fields.alarmMinute = key.alarmMinute;
  RecordWriter writer;
  startRecords(&writer, serialSendBuffer(), kSendBufferSize);
  if (buildScheduleItem(&writer, &fields, record, key.mark != 0 ? 1 : 0, &transmitState.lastModeSent) != 0) {
    return -1;
  }
  return finishRecords(&writer) < 0 ? -1 : 0;
}

int bufferMonth(int yearByte, int month, const uint8_t days[4]) {
  RecordWriter writer;
  startRecords(&writer, serialSendBuffer(), kSendBufferSize);
  if (buildCalendarMonth(&writer, yearByte, month, days, &transmitState.lastModeSent) != 0) {
    return -1;
  }
  return finishRecords(&writer) < 0 ? -1 : 0;
}

// A month record with at least one highlighted day.
bool monthHasHighlights(const uint8_t *record) {
  return (record[2] | record[3] | record[4] | record[5]) != 0;
}

// Buffers an item and sends it, again while the organizer asks for it and
// at most kResendLimit times; each resend repeats the mode header.  0, or
// -1 (shown) when the exchange must end.
template <typename Buffer>
int sendWithResends(Buffer buffer) {
  for (int sends = 1;; ++sends) {
    if (buffer() != 0) {
      show(kTransmitErrorText);
      serialCommand(kCommandFinishAbort);
      return -1;
    }
    int answer = sendBufferedItem();
    if (answer == kSendDone) {
      ++transmitState.itemsSent;
      return 0;
    }
    if (answer == kSendStopped) {
      return -1;
    }
    if (sends >= kResendLimit) {
      show(kTransmitErrorText);
      serialCommand(kCommandFinishAbort);
      return -1;
    }
    transmitState.lastModeSent = 0;
  }
}

// One item sent once: a resend request ends the exchange with the abort
// character (and, for a selection, "RECEIVE ERROR ! ").
template <typename Buffer>
int sendOnce(Buffer buffer, bool reportResend) {
  if (buffer() != 0) {
    show(kTransmitErrorText);
    serialCommand(kCommandFinishAbort);
    return -1;
  }
  int answer = sendBufferedItem();
  if (answer == kSendDone) {
    ++transmitState.itemsSent;
    return 0;
  }
  if (answer == kSendResend) {
    if (reportResend) {
      show(kReceiveErrorText);
    }
    serialCommand(kCommandFinishAbort);
  }
  return -1;
}

// Opens the port and calls the organizer: 0, or -1 with the port given back.
int startExchange() {
  resetTransmit();
  if (openExchangePort() != 0) {
    return -1;
  }
  if (connectOrganizer() != 0) {
    serialClose();
    return -1;
  }
  return 0;
}

// The exchange end after the items (when they all went), then the port
// goes back.
int endExchange(int result) {
  if (result == 0) {
    result = sendExchangeEnd();
  }
  serialClose();
  return result;
}

int checkedCardMode(int mode) {
  return mode == kModeTelephone || mode == kModeBusinessCard || mode == kModeMemo;
}

// Every schedule item from position `first` while its date is not after
// `last`; Esc is read between dates.
int sendScheduleFrom(int first, const Date &last, bool resendAgain) {
  Date previous{0, 0, 0};
  for (int p = first; p >= 0 && p < itemStore.itemCount; ++p) {
    Date date = keyDate(scheduleKeyAt(p));
    if (compareDates(last, date) > 0) {
      break;
    }
    if (!sameDate(date, previous) && cancelled()) {
      stopByUser();
      return -1;
    }
    previous = date;
    auto buffer = [p] { return bufferScheduleItem(p); };
    if ((resendAgain ? sendWithResends(buffer) : sendOnce(buffer, false)) != 0) {
      return -1;
    }
  }
  return 0;
}

// Every stored month with a highlighted day from one month to another.
int sendMonths(int fromKey, int toKey, bool resendAgain) {
  for (int key = fromKey; key <= toKey; ++key) {
    int yearByte = key / 12 - kYearBase;
    int month = key % 12 + 1;
    int index = -1;
    if (findMonthRecord(yearByte, month, &index) != 0) {
      continue;
    }
    const uint8_t *record = monthRecord(index);
    if (record == nullptr || !monthHasHighlights(record)) {
      continue;
    }
    uint8_t days[4];
    std::memcpy(days, record + 2, 4);
    auto buffer = [yearByte, month, days] { return bufferMonth(yearByte, month, days); };
    if ((resendAgain ? sendWithResends(buffer) : sendOnce(buffer, false)) != 0) {
      return -1;
    }
  }
  return 0;
}

int monthKey(int year, int month) { return year * 12 + month - 1; }

// All the items of one mode's data set, which it opens and closes.
int sendAllOfMode(int mode) {
  if (openModeData(mode) != 0) {
    show(kTransmitErrorText);
    serialCommand(kCommandFinishAbort);
    return -1;
  }
  int result = 0;
  if (mode == kModeCalendar) {
    result = sendMonths(monthKey(kFirstYear, 1), monthKey(kLastYear, 12), true);
  } else if (mode == kModeSchedule) {
    result = sendScheduleFrom(0, Date{kLastYear, 12, 31}, true);
  } else {
    for (int p = 0; p < itemStore.itemCount && result == 0; ++p) {
      result = sendWithResends([mode, p] { return bufferCardItem(mode, p); });
    }
  }
  closeModeData(mode, false);
  return result;
}

}  // namespace

int toggleSelection(SelectionList *list, int position) {
  int at = 0;
  while (at < list->count && list->positions[at] < position) {
    ++at;
  }
  if (at < list->count && list->positions[at] == position) {
    if (list->count >= kSelectionLimit) {
      return 1;  // at the limit SET neither adds nor removes
    }
    std::memmove(list->positions + at, list->positions + at + 1,
                 sizeof list->positions[0] * static_cast<size_t>(list->count - at - 1));
    --list->count;
    return 0;
  }
  if (list->count >= kSelectionLimit) {
    return 0;
  }
  std::memmove(list->positions + at + 1, list->positions + at,
               sizeof list->positions[0] * static_cast<size_t>(list->count - at));
  list->positions[at] = static_cast<int16_t>(position);
  ++list->count;
  return 1;
}

int selectionHas(const SelectionList *list, int position) {
  for (int i = 0; i < list->count; ++i) {
    if (list->positions[i] == position) {
      return 1;
    }
  }
  return 0;
}

int awaitDriver() {
  for (;;) {
    uint16_t status = serialStatus();
    if (status != kSerialBusy) {
      return status;
    }
    uint32_t pumps = hostPumpCount();
    if (cancelled()) {
      return kEscaped;
    }
    // Characters and ticks reach the driver only through the host's pump,
    // and a headless script ends the run only there: pump when the cancel
    // hook did not (none, or one that does not poll the keyboard).
    if (hostPumpCount() == pumps) {
      hostPump(true);
    }
  }
}

int openExchangePort() {
  if (serialOpen(systemSettings.communicationPort, lineParameterByte()) != 0) {
    showPortFailure();
    return -1;
  }
  return 0;
}

int connectOrganizer() {
  transmitState.lastModeSent = 0;
  for (int attempt = 0; attempt < 2; ++attempt) {
    serialClearStatus();
    serialCommand(kCommandConnect);
    int status = awaitDriver();
    if (status == kEscaped) {
      stopByUser();
      return -1;
    }
    if (status == kSerialDone) {
      return 0;
    }
    if (status == kSerialStopped) {
      show(kStopText);
      return -1;
    }
    if (status == kSerialPortFailure) {
      showPortFailure();
      return -1;
    }
  }
  show(kTransmitErrorText);
  return -1;
}

int sendBufferedItem() {
  serialClearStatus();
  serialCommand(kCommandSendBuffer);
  int status = awaitDriver();
  switch (status) {
    case kEscaped:
      stopByUser();
      return kSendStopped;
    case kSerialDone:
      return kSendDone;
    case kSerialResendAsked:
      return kSendResend;
    case kSerialStopped:
      show(kStopText);
      return kSendStopped;
    case kSerialPortFailure:
      showPortFailure();
      return kSendStopped;
    default:  // time-out
      show(kTransmitErrorText);
      return kSendStopped;
  }
}

int sendExchangeEnd() {
  RecordWriter writer;
  startRecords(&writer, serialSendBuffer(), kSendBufferSize);
  buildExchangeEnd(&writer);
  finishRecords(&writer);
  // Only an end record that went out ends the exchange well; a time-out on
  // it is a failure, not a success.
  return sendBufferedItem() == kSendDone ? 0 : -1;
}

int transmitSelectedItems(int mode, const SelectionList *list) {
  if (!checkedCardMode(mode) || list->count <= 0 || startExchange() != 0) {
    return -1;
  }
  int result = 0;
  for (int i = 0; i < list->count && result == 0; ++i) {
    int position = list->positions[i];
    if (position < 0 || position >= itemStore.itemCount) {
      continue;
    }
    result = sendOnce([mode, position] { return bufferCardItem(mode, position); }, true);
  }
  return endExchange(result);
}

int transmitModeItems(int mode) {
  if (!checkedCardMode(mode) || startExchange() != 0) {
    return -1;
  }
  int result = 0;
  for (int p = 0; p < itemStore.itemCount && result == 0; ++p) {
    result = sendOnce([mode, p] { return bufferCardItem(mode, p); }, false);
  }
  return endExchange(result);
}

int transmitScheduleItem(int position) {
  if (position < 0 || position >= itemStore.itemCount || startExchange() != 0) {
    return -1;
  }
  // A resend asked for the one item sends it again.
  int result = sendWithResends([position] { return bufferScheduleItem(position); });
  return endExchange(result);
}

int transmitScheduleRange(Date start, Date end) {
  int count = itemStore.itemCount;
  if (count == 0) {
    return -1;
  }
  Date first = keyDate(scheduleKeyAt(0));
  Date last = keyDate(scheduleKeyAt(count - 1));
  if (compareDates(start, first) > 0) {
    start = first;
  }
  if (compareDates(last, end) > 0) {
    end = last;
  }
  if (compareDates(end, start) > 0) {
    return -1;
  }
  if (startExchange() != 0) {
    return -1;
  }
  int result = sendScheduleFrom(lowerBoundDate(start), end, false);
  return endExchange(result);
}

int transmitMonth(int year, int month) {
  if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || startExchange() != 0) {
    return -1;
  }
  // A month without a record goes as one without a highlighted day.
  uint8_t days[4] = {};
  int index = -1;
  if (findMonthRecord(year - kYearBase, month, &index) == 0 && monthRecord(index) != nullptr) {
    std::memcpy(days, monthRecord(index) + 2, 4);
  }
  int result = sendWithResends([year, month, days] { return bufferMonth(year - kYearBase, month, days); });
  return endExchange(result);
}

int transmitCalendarRange(Date start, Date end) {
  int from = monthKey(start.year, start.month);
  int to = monthKey(end.year, end.month);
  if (from > to || startExchange() != 0) {
    return -1;
  }
  return endExchange(sendMonths(from, to, false));
}

int transmitModes(const int *modes, int count, int *lastMode) {
  if (startExchange() != 0) {
    return -1;
  }
  int result = 0;
  for (int i = 0; i < count && result == 0; ++i) {
    *lastMode = modes[i];
    if (exchangeReporting.modeChanged != nullptr) {
      exchangeReporting.modeChanged(modes[i]);
    }
    result = sendAllOfMode(modes[i]);
  }
  return endExchange(result);
}

int transmitAllData(int *lastMode) {
  static const int kEveryMode[] = {kModeTelephone, kModeBusinessCard, kModeMemo, kModeSchedule, kModeCalendar};
  return transmitModes(kEveryMode, 5, lastMode);
}
