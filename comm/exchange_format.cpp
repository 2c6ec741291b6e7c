/*
 * Turns items into checksummed hex text records in a caller's buffer, and holds the character,
 * mode and day-bit conversions that both directions share. The build functions put an item
 * together in a fixed order: mode header if due, date and times, text, item end. Each piece goes
 * through writeRecord, which does the bounds check and remembers a failure in the writer. A caller
 * runs startRecords first, then the build functions, and finishRecords last to close the buffer
 * and learn its length.
 */
#include "comm/exchange_format.h"

#include <array>
#include <cstring>

#include "store/modes.h"

namespace {

// The organizer's letters and signs that have a place on the line; every
// other byte outside the printable range has none.
constexpr uint8_t kPairs[][2] = {
    {0x8E, 0x0A}, {0x8F, 0x0D}, {0xA0, 0xB5}, {0xA1, 0x90}, {0xA2, 0xB6}, {0xA3, 0xB7},
    {0xA4, 0xB8}, {0xA5, 0xB9}, {0xA6, 0xBA}, {0xA7, 0xBB}, {0xA8, 0xBC}, {0xA9, 0xBD},
    {0xAA, 0xC6}, {0xAB, 0xC7}, {0xAC, 0xC8}, {0xAD, 0xC9}, {0xAE, 0xCA}, {0xAF, 0xAD},
    {0xB0, 0xA0}, {0xB1, 0x82}, {0xB2, 0xA1}, {0xB3, 0xA2}, {0xB4, 0xA3}, {0xB5, 0x85},
    {0xB6, 0x8A}, {0xB7, 0x8D}, {0xB8, 0x95}, {0xB9, 0x97}, {0xBA, 0x83}, {0xBB, 0x88},
    {0xBC, 0x8C}, {0xBD, 0x93}, {0xBE, 0x96}, {0xBF, 0xA8}, {0xC0, 0x8E}, {0xC1, 0xCB},
    {0xC2, 0xCC}, {0xC3, 0x99}, {0xC4, 0x9A}, {0xC5, 0xCD}, {0xC6, 0xCF}, {0xC7, 0xA5},
    {0xC8, 0xD1}, {0xC9, 0x92}, {0xCA, 0x80}, {0xCB, 0x8F}, {0xCC, 0xE8}, {0xCD, 0xE1},
    {0xCE, 0xBE}, {0xCF, 0x9B}, {0xD0, 0x84}, {0xD1, 0x89}, {0xD2, 0x8B}, {0xD3, 0x94},
    {0xD4, 0x81}, {0xD5, 0xCE}, {0xD6, 0xD0}, {0xD7, 0xA4}, {0xD8, 0xD2}, {0xD9, 0x91},
    {0xDA, 0x87}, {0xDB, 0x86}, {0xDC, 0xED}, {0xDD, 0x9C}, {0xDE, 0x9D}, {0xDF, 0xEA},
    {0xE5, 0xA6}, {0xE6, 0xA7}, {0xE7, 0xF5}, {0xE8, 0xF6}, {0xE9, 0xF1}, {0xEA, 0xF8},
    {0xEB, 0xFD}, {0xEC, 0xD3}, {0xED, 0xE6}, {0xEE, 0xAB}, {0xEF, 0xAC}, {0xF0, 0xD4},
    {0xF1, 0x9F}, {0xF2, 0xB3}, {0xF3, 0xD8}, {0xF4, 0xAE}, {0xF5, 0xAF}, {0xF6, 0xFB},
    {0xF7, 0x15},
};

// Bytes 0x5F and 0x60 are left out although they are printable, so they take the missing value
// unless a pair supplies one. 0xFF passes unchanged in both directions.
constexpr bool keptAsIs(int byte) {
  return (byte >= 0x20 && byte <= 0x7E && byte != 0x5F && byte != 0x60) || byte == 0xFF;
}

// from and to choose the column of kPairs to look up and the one to store, so swapping them gives
// the reverse table. The pairs are applied after the default fill and therefore override it.
constexpr std::array<uint8_t, 256> makeTable(int from, int to, uint8_t missing) {
  std::array<uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    table[b] = keptAsIs(b) ? static_cast<uint8_t>(b) : missing;
  }
  for (const auto &pair : kPairs) {
    table[pair[from]] = pair[to];
  }
  return table;
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void putHex(uint8_t *out, uint8_t byte) {
  out[0] = static_cast<uint8_t>(kHexDigits[byte >> 4]);
  out[1] = static_cast<uint8_t>(kHexDigits[byte & 15]);
}

void putTwoDigits(uint8_t *out, int value) {
  out[0] = static_cast<uint8_t>('0' + value / 10 % 10);
  out[1] = static_cast<uint8_t>('0' + value % 10);
}

// The code goes out high byte first, as 90 00 for 0x9000. *lastModeSent changes only once the
// header is written, so a header that did not fit is still due.
int writeModeHeaderIfDue(RecordWriter *writer, int mode, int16_t *lastModeSent) {
  if (*lastModeSent == mode) {
    return 0;
  }
  int code = modeCode(mode);
  uint8_t data[2] = {static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xFF)};
  if (writeRecord(writer, kRecordModeHeader, 0, data, 2) != 0) {
    return -1;
  }
  *lastModeSent = static_cast<int16_t>(mode);
  return 0;
}

// The text in records of whole display lines (found on the stored bytes),
// each record at 8000 + the bytes sent before it.
int writeTextRecords(RecordWriter *writer, const uint8_t *text, int width) {
  ItemBuffer item = {};
  int length = textLength(text, 0);
  std::memcpy(item.text, text, static_cast<size_t>(length));
  if (length < kItemSize) {
    item.text[length] = kTextEnd;
  }
  LineLengths lines = {};
  // The lines must be split before the conversion, which changes byte values that splitLines works
  // on. The conversion replaces byte for byte, so the line lengths still hold afterwards.
  int lineCount = splitLines(&item, &lines, width);
  convertForTransmit(item.text, length);
  int sent = 0;
  int line = 0;
  while (line < lineCount) {
    int count = lines.length[line++];
    // Whole lines are added while the record stays within 64 bytes. Lines of 30, 30 and 10 give
    // one record of 60 at 0x8000 and, as 70 would be too many, another of 10 at 0x803C. The first
    // line is taken without this test.
    while (line < lineCount && count + lines.length[line] < kRecordDataLimit + 1) {
      count += lines.length[line++];
    }
    if (writeRecord(writer, kRecordData, static_cast<uint16_t>(kAddressText + sent),
                    item.text + sent, count) != 0) {
      return -1;
    }
    sent += count;
  }
  return 0;
}

int writeItemEnd(RecordWriter *writer, int marked) {
  return writeRecord(writer, kRecordItemEnd, marked != 0 ? kAddressMarked : 0, nullptr, 0);
}

int writeDate(RecordWriter *writer, int year, int month, int day) {
  // A stored year of 105 becomes 2005 and is written as 20 and 05.
  int fullYear = 1900 + year;
  uint8_t date[10];
  putTwoDigits(date, fullYear / 100);
  putTwoDigits(date + 2, fullYear % 100);
  date[4] = '-';
  putTwoDigits(date + 5, month);
  date[7] = '-';
  putTwoDigits(date + 8, day);
  return writeRecord(writer, kRecordData, kAddressDate, date, 10);
}

void putTime(uint8_t *out, int hour, int minute) {
  putTwoDigits(out, hour);
  out[2] = ':';
  putTwoDigits(out + 3, minute);
}

}  // namespace

// Constant-initialised from the pairs above, so no code runs before main.
extern const std::array<uint8_t, 256> kTransmitTable = makeTable(0, 1, 0x00);
extern const std::array<uint8_t, 256> kReceiveTable = makeTable(1, 0, 0x20);

int modeCode(int mode) {
  switch (mode) {
    case kModeTelephone: return 0x9000;
    case kModeBusinessCard: return 0xC000;
    case kModeMemo: return 0xA000;
    case kModeSchedule: return 0xB000;
    case kModeCalendar: return 0x8000;
    default: return 0;
  }
}

int modeForCode(int code) {
  // Searching through modeCode keeps the two directions in step: a code changed there is
  // recognised here as well.
  for (int mode = kModeTelephone; mode <= kModeCalendar; ++mode) {
    if (modeCode(mode) == code) {
      return mode;
    }
  }
  return 0;
}

void convertForTransmit(uint8_t *bytes, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[i] = kTransmitTable[bytes[i]];
  }
}

void convertReceived(uint8_t *bytes, int count) {
  for (int i = 0; i < count; ++i) {
    bytes[i] = kReceiveTable[bytes[i]];
  }
}

// Bit 0 trades places with bit 7, bit 1 with bit 6 and so on: 0x06 becomes 0x60.
uint8_t mirrorByte(uint8_t byte) {
  uint8_t out = 0;
  for (int bit = 0; bit < 8; ++bit) {
    if ((byte & (1 << bit)) != 0) {
      out = static_cast<uint8_t>(out | (0x80 >> bit));
    }
  }
  return out;
}

void transformDayBytes(const uint8_t in[4], uint8_t out[4]) {
  // The copy lets in and out be the same array. Reversing both the bytes and their bits moves day
  // 1 from 0x80 in the first byte to 0x01 in the last, and day 31 from 0x02 in the last byte to
  // 0x40 in the first.
  uint8_t copy[4] = {in[0], in[1], in[2], in[3]};
  for (int i = 0; i < 4; ++i) {
    out[i] = mirrorByte(copy[3 - i]);
  }
}

void startRecords(RecordWriter *writer, uint8_t *buffer, int capacity) {
  writer->buffer = buffer;
  writer->capacity = capacity;
  writer->length = 0;
  writer->full = 0;
}

uint8_t recordChecksum(uint8_t count, uint16_t address, uint8_t type, const uint8_t *data) {
  unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
  for (int i = 0; i < count; ++i) {
    sum += data[i];
  }
  // Added to the byte sum, the result gives 0 in the low eight bits, which is what the receiver
  // tests. The exchange end record sums to 0xFF, so its checksum is 0x01.
  return static_cast<uint8_t>(-sum & 0xFF);
}

int writeRecord(RecordWriter *writer, uint8_t type, uint16_t address, const uint8_t *data,
                int count) {
  int size = kRecordOverhead + 2 * count;
  // The extra byte is kept for the 0xFF of finishRecords. A record of 64 data bytes takes 11 + 128
  // = 139 characters and so needs 140 free. Once full is set, even a shorter record is refused, so
  // no later one can follow a gap.
  if (writer->full != 0 || count < 0 || count > 255 ||
      writer->length + size + 1 > writer->capacity) {
    writer->full = 1;
    return -1;
  }
  uint8_t *out = writer->buffer + writer->length;
  out[0] = ':';
  putHex(out + 1, static_cast<uint8_t>(count));
  putHex(out + 3, static_cast<uint8_t>(address >> 8));
  putHex(out + 5, static_cast<uint8_t>(address & 0xFF));
  putHex(out + 7, type);
  for (int i = 0; i < count; ++i) {
    putHex(out + 9 + 2 * i, data[i]);
  }
  putHex(out + 9 + 2 * count,
         recordChecksum(static_cast<uint8_t>(count), address, type, data));
  writer->length += size;
  return 0;
}

int finishRecords(RecordWriter *writer) {
  if (writer->full != 0 || writer->length >= writer->capacity) {
    return -1;
  }
  // length is not advanced over the 0xFF, so the returned count leaves it out.
  writer->buffer[writer->length] = 0xFF;
  return writer->length;
}

int buildCardItem(RecordWriter *writer, int mode, const uint8_t *text, int marked,
                  int16_t *lastModeSent) {
  // On failure the records already written stay in the buffer, but the writer is marked full and
  // finishRecords will return -1.
  if (writeModeHeaderIfDue(writer, mode, lastModeSent) != 0 ||
      writeTextRecords(writer, text, kCardLineWidth) != 0) {
    return -1;
  }
  return writeItemEnd(writer, marked);
}

int buildScheduleItem(RecordWriter *writer, const ScheduleFields *fields, const uint8_t *text,
                      int marked, int16_t *lastModeSent) {
  if (writeModeHeaderIfDue(writer, kModeSchedule, lastModeSent) != 0 ||
      writeDate(writer, fields->year, fields->month, fields->day) != 0) {
    return -1;
  }
  // A time needs both its hour and its minute. The end is looked at only when there is a start,
  // giving 5 characters for a start alone and 11 for a range.
  if (fields->startHour != kAbsent && fields->startMinute != kAbsent) {
    uint8_t time[11];
    putTime(time, fields->startHour, fields->startMinute);
    int count = 5;
    if (fields->endHour != kAbsent && fields->endMinute != kAbsent) {
      time[5] = '~';
      putTime(time + 6, fields->endHour, fields->endMinute);
      count = 11;
    }
    if (writeRecord(writer, kRecordData, kAddressTime, time, count) != 0) {
      return -1;
    }
  }
  if (fields->alarmHour != kAbsent && fields->alarmMinute != kAbsent) {
    uint8_t alarm[5];
    putTime(alarm, fields->alarmHour, fields->alarmMinute);
    if (writeRecord(writer, kRecordData, kAddressAlarm, alarm, 5) != 0) {
      return -1;
    }
  }
  if (writeTextRecords(writer, text, kScheduleLineWidth) != 0) {
    return -1;
  }
  return writeItemEnd(writer, marked);
}

int buildCalendarMonth(RecordWriter *writer, int year, int month, const uint8_t days[4],
                       int16_t *lastModeSent) {
  uint8_t line[4];
  transformDayBytes(days, line);
  if (writeModeHeaderIfDue(writer, kModeCalendar, lastModeSent) != 0 ||
      writeDate(writer, year, month, 1) != 0 ||
      writeRecord(writer, kRecordData, kAddressDays, line, 4) != 0) {
    return -1;
  }
  return writeItemEnd(writer, 0);
}

int buildExchangeEnd(RecordWriter *writer) {
  return writeRecord(writer, kRecordExchangeEnd, 0, nullptr, 0);
}
