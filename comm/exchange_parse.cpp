// The receiving side of the exchange format: one block of checked records
// back into one item.  The driver has checked every record's checksum as it
// arrived; the parser checks each record again before it uses a byte of it,
// so that it stands on its own and nothing in a block can move it outside
// the block or the item.
#include <cstring>

#include "comm/exchange_format.h"
#include "store/modes.h"
#include "schedule/dates.h"

namespace {

struct Record {
  int count = 0;
  uint16_t address = 0;
  uint8_t type = 0;
  uint8_t data[255] = {};
  int size = 0;  // characters from ":" to the checksum
};

int hexValue(uint8_t c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  return -1;
}

int hexByte(const uint8_t *p) {
  int high = hexValue(p[0]);
  int low = hexValue(p[1]);
  return (high < 0 || low < 0) ? -1 : high * 16 + low;
}

// The record at block[pos]: its length byte first, then only when the whole
// record lies inside the block, its digits and its checksum.
int readRecord(const uint8_t *block, int size, int pos, Record *record) {
  if (block[pos] != ':' || pos + kRecordOverhead > size) {
    return -1;
  }
  int count = hexByte(block + pos + 1);
  if (count < 0 || pos + kRecordOverhead + 2 * count > size) {
    return -1;
  }
  const uint8_t *p = block + pos + 3;
  int high = hexByte(p);
  int low = hexByte(p + 2);
  int type = hexByte(p + 4);
  if (high < 0 || low < 0 || type < 0) {
    return -1;
  }
  unsigned sum = static_cast<unsigned>(count + high + low + type);
  for (int i = 0; i < count; ++i) {
    int byte = hexByte(p + 6 + 2 * i);
    if (byte < 0) {
      return -1;
    }
    record->data[i] = static_cast<uint8_t>(byte);
    sum += static_cast<unsigned>(byte);
  }
  int checksum = hexByte(p + 6 + 2 * count);
  if (checksum < 0 || ((sum + static_cast<unsigned>(checksum)) & 0xFF) != 0) {
    return -1;
  }
  record->count = count;
  record->address = static_cast<uint16_t>(high << 8 | low);
  record->type = static_cast<uint8_t>(type);
  record->size = kRecordOverhead + 2 * count;
  return 0;
}

int decimal(const uint8_t *p, int digits) {
  int value = 0;
  for (int i = 0; i < digits; ++i) {
    if (p[i] < '0' || p[i] > '9') {
      return -1;
    }
    value = value * 10 + (p[i] - '0');
  }
  return value;
}

// YYYY-MM-DD; the day only when withDay.  0, or -1 for a date that cannot
// exist (between 1901 and 2099).
int readDate(const Record &record, bool withDay, ScheduleFields *fields) {
  if (record.count < 10 || record.data[4] != '-' || record.data[7] != '-') {
    return -1;
  }
  int year = decimal(record.data, 4);
  int month = decimal(record.data + 5, 2);
  int day = decimal(record.data + 8, 2);
  if (!isValidDate(year, month, withDay ? day : 1)) {
    return -1;
  }
  fields->year = static_cast<uint8_t>(year - 1900);
  fields->month = static_cast<uint8_t>(month);
  fields->day = static_cast<uint8_t>(withDay ? day : 1);
  return 0;
}

// HH:MM at p.
int readTime(const uint8_t *p, uint8_t *hour, uint8_t *minute) {
  int h = decimal(p, 2);
  int m = decimal(p + 3, 2);
  if (p[2] != ':' || h < 0 || h > 23 || m < 0 || m > 59) {
    return -1;
  }
  *hour = static_cast<uint8_t>(h);
  *minute = static_cast<uint8_t>(m);
  return 0;
}

// Text records follow each other without a gap: each one's address is
// 8000 plus the text bytes before it.  A record lost on the line (its start
// character dropped, so the driver never saw it) shows as a gap.
bool textFollows(const Record &record, int *received) {
  bool follows = record.address == kAddressText + *received;
  *received += record.count;
  return follows;
}

void appendText(ReceivedItem *item, const Record &record) {
  int room = kItemSize - item->textLength;
  int count = record.count < room ? record.count : room;
  std::memcpy(item->text.text + item->textLength, record.data, static_cast<size_t>(count));
  item->textLength = static_cast<int16_t>(item->textLength + count);
}

// A schedule data record; -1 when the item cannot use it.
int readScheduleRecord(ReceivedItem *item, const Record &record, int *received, bool *haveDate) {
  ScheduleFields *fields = &item->schedule;
  switch (record.address) {
    case kAddressDate:
      *haveDate = true;
      if (readDate(record, true, fields) != 0) {
        item->badDateTime = 1;
      }
      return 0;
    case kAddressTime:
      if (record.count == 5 || (record.count >= 11 && record.data[5] == '~')) {
        if (readTime(record.data, &fields->startHour, &fields->startMinute) != 0 ||
            (record.count >= 11 &&
             readTime(record.data + 6, &fields->endHour, &fields->endMinute) != 0)) {
          item->badDateTime = 1;
        }
      } else {
        item->badDateTime = 1;
      }
      return 0;
    case kAddressAlarm:
      if (record.count < 5 || readTime(record.data, &fields->alarmHour, &fields->alarmMinute) != 0) {
        item->badDateTime = 1;
      }
      return 0;
    case kAddressIgnored:
      return 0;
    default:
      break;
  }
  if ((record.address & 0xF000) == kAddressText) {
    if (!textFollows(record, received)) {
      return -1;
    }
    appendText(item, record);
    return 0;
  }
  // A record of no known kind with data in it means the item is not what
  // the organizer meant to send.
  return record.count > 0 ? -1 : 0;
}

void readCalendarRecord(ReceivedItem *item, const Record &record, bool *haveDate, bool *haveDays) {
  if (record.address == kAddressDate) {
    *haveDate = true;
    if (readDate(record, false, &item->schedule) != 0) {
      item->badDateTime = 1;
    }
  } else if (record.address == kAddressDays) {
    uint8_t line[4] = {};
    for (int i = 0; i < 4 && i < record.count; ++i) {
      line[i] = record.data[i];
    }
    transformDayBytes(line, item->days);
    *haveDays = true;
  }
}

// The text ends at its first 0xFF, followed by zeros, and is converted to
// the program's set.
void finishText(ReceivedItem *item) {
  uint8_t *text = item->text.text;
  int length = 0;
  while (length < item->textLength && text[length] != kTextEnd) {
    ++length;
  }
  convertReceived(text, length);
  std::memset(text + length, 0, sizeof item->text.text - static_cast<size_t>(length));
  if (length < kItemSize) {
    text[length] = kTextEnd;
  }
  item->textLength = static_cast<int16_t>(length);
}

// A schedule alarm rings at a start time, so one without it cannot exist.
void checkAlarm(ReceivedItem *item) {
  if (item->mode == kModeSchedule && item->schedule.startHour == kAbsent &&
      item->schedule.alarmHour != kAbsent) {
    item->badDateTime = 1;
  }
}

// An item the organizer always sends with its date (and a month with its
// days) that came without: a record was lost on the line.
bool incomplete(const ReceivedItem *item, bool haveDate, bool haveDays) {
  bool dated = item->mode == kModeSchedule || item->mode == kModeCalendar;
  if (!dated || item->ended == 0) {
    return false;
  }
  return !haveDate || (item->mode == kModeCalendar && !haveDays);
}

void startItem(ReceivedItem *item, int mode) {
  clearReceivedItem(item);
  item->mode = static_cast<int16_t>(mode);
}

}  // namespace

void clearReceivedItem(ReceivedItem *item) { *item = ReceivedItem{}; }

int parseBlock(const uint8_t *block, int size, ReceiveParseState *state, ReceivedItem *item) {
  startItem(item, state->mode);
  Record record;
  int received = 0;  // text bytes of the item so far, on the line
  bool haveDate = false;
  bool haveDays = false;
  int pos = 0;
  while (pos < size) {
    if (block[pos] == 0xFF) {
      if (state->skip == 0 && incomplete(item, haveDate, haveDays)) {
        return kBlockMalformed;
      }
      finishText(item);
      checkAlarm(item);
      return kBlockItem;
    }
    if (readRecord(block, size, pos, &record) != 0) {
      return kBlockMalformed;
    }
    pos += record.size;
    if (record.type == kRecordModeHeader) {
      int mode = record.count >= 2 ? modeForCode(record.data[0] << 8 | record.data[1]) : 0;
      if (mode == 0) {
        state->skip = 1;
      } else {
        state->skip = 0;
        state->mode = static_cast<int16_t>(mode);
        startItem(item, mode);
        received = 0;
        haveDate = false;
        haveDays = false;
      }
      continue;
    }
    // The exchange end ends the exchange even among records that are not
    // used: an organizer with nothing to send, or one whose resent item
    // never came, calls and sends it before any mode header, and the driver
    // has stopped listening after it.
    if (record.type == kRecordExchangeEnd) {
      return kBlockExchangeEnd;
    }
    if (state->skip != 0) {
      continue;
    }
    if (record.type == kRecordData) {
      if (item->mode == kModeSchedule) {
        if (readScheduleRecord(item, record, &received, &haveDate) != 0) {
          return kBlockMalformed;
        }
      } else if (item->mode == kModeCalendar) {
        readCalendarRecord(item, record, &haveDate, &haveDays);
      } else {
        if (!textFollows(record, &received)) {
          return kBlockMalformed;
        }
        appendText(item, record);
      }
    } else if (record.type == kRecordItemEnd) {
      item->ended = 1;
      item->marked = record.address == kAddressMarked ? 1 : 0;
    }
  }
  return kBlockMalformed;
}
