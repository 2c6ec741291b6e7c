// The records that pqdtool and the handheld organizer exchange over the
// serial line: Intel HEX records of upper-case digits, grouped into one item
// after another (mode header when the mode changes, data records, item end)
// and closed by the exchange end record.  This file builds the records of an
// item into a send buffer and parses a block of received records back into
// one item; it knows nothing of the line, the files or the screen.
//
// Everything received is bounded: a record is read by its length byte and
// checked (digits, length, checksum) before a byte of it is used, an item's
// text stops at 384 bytes, and a block must end within its 5126-byte buffer.
#pragma once
#include <array>
#include <cstdint>

#include "store/itemtext.h"

constexpr int kExchangeBlockSize = 5126;   // one received block and its 0xFF
constexpr int kRecordOverhead = 11;        // ":", LL, AAAA, TT and CC
constexpr int kRecordDataLimit = 64;       // text bytes packed into one record

// Record types.
constexpr uint8_t kRecordData = 0x00;
constexpr uint8_t kRecordItemEnd = 0x01;
constexpr uint8_t kRecordModeHeader = 0x02;
constexpr uint8_t kRecordExchangeEnd = 0xFF;

// Data record addresses.
constexpr uint16_t kAddressText = 0x8000;     // + the offset in the item text
constexpr uint16_t kAddressDate = 0xF000;     // YYYY-MM-DD
constexpr uint16_t kAddressTime = 0xE000;     // HH:MM or HH:MM~HH:MM
constexpr uint16_t kAddressAlarm = 0xC000;    // HH:MM
constexpr uint16_t kAddressIgnored = 0xC100;  // sent by the organizer, unused
constexpr uint16_t kAddressDays = 0xD000;     // a calendar month's 4 day bytes
constexpr uint16_t kAddressMarked = 0x8000;   // of an item end record

constexpr uint8_t kAbsent = 0xFF;  // an hour or minute that is not set

// The mode header's code for a ModeId 1 to 5, 0 for any other; and back.
int modeCode(int mode);
int modeForCode(int code);

// The conversion between the program's character set and the line's.
// Received bytes without an equivalent become a blank, so a received text is
// never cut short by a stray 0x00.
extern const std::array<uint8_t, 256> kTransmitTable;
extern const std::array<uint8_t, 256> kReceiveTable;
void convertForTransmit(uint8_t *bytes, int count);
void convertReceived(uint8_t *bytes, int count);

// A month's day bytes as stored (day 1 the top bit of the first byte) and as
// sent (bit d-1 of a 32-bit number, most significant byte first).  The
// transform is its own inverse.
uint8_t mirrorByte(uint8_t byte);
void transformDayBytes(const uint8_t in[4], uint8_t out[4]);

// The date, times and alarm of a schedule item, laid out as the first nine
// bytes of its schedule key (year - 1900; 0xFF where a time is absent).
struct ScheduleFields {
  uint8_t year = 0;
  uint8_t month = 0;
  uint8_t day = 0;
  uint8_t startHour = kAbsent, startMinute = kAbsent;
  uint8_t endHour = kAbsent, endMinute = kAbsent;
  uint8_t alarmHour = kAbsent, alarmMinute = kAbsent;
};

// --- Building (the sending side) --------------------------------------------

// Records written one after another into a caller's buffer.  A record that
// does not fit (with room left for the closing 0xFF) is not written and the
// writer is marked full; every later write fails too.
struct RecordWriter {
  uint8_t *buffer = nullptr;
  int capacity = 0;
  int length = 0;
  int full = 0;
};
void startRecords(RecordWriter *writer, uint8_t *buffer, int capacity);
// One record; 0, or -1 when it does not fit or count is above 255.
int writeRecord(RecordWriter *writer, uint8_t type, uint16_t address, const uint8_t *data,
                int count);
// The 0xFF after the last record that ends the buffer for the driver; the
// number of bytes before it, or -1 when a write failed.
int finishRecords(RecordWriter *writer);
// The checksum of a record: the two's complement of the byte sum.
uint8_t recordChecksum(uint8_t count, uint16_t address, uint8_t type, const uint8_t *data);

// One item in the send buffer: the mode header when *lastModeSent differs
// (and then *lastModeSent = mode), its records, its item end.  The text is
// stored bytes ending at 0xFF, 0x00 or 384 bytes.  0, or -1 when it did not fit.
int buildCardItem(RecordWriter *writer, int mode, const uint8_t *text, int marked,
                  int16_t *lastModeSent);
int buildScheduleItem(RecordWriter *writer, const ScheduleFields *fields, const uint8_t *text,
                      int marked, int16_t *lastModeSent);
// year is year - 1900; the day bytes as stored.
int buildCalendarMonth(RecordWriter *writer, int year, int month, const uint8_t days[4],
                       int16_t *lastModeSent);
int buildExchangeEnd(RecordWriter *writer);  // ":000000FF01"

// --- Parsing (the receiving side) -----------------------------------------

// What survives from one block to the next: the mode of the last valid mode
// header and the skip flag (set at the start and after a line error; only a
// mode header with a known code clears it).
struct ReceiveParseState {
  int16_t mode = 0;
  int16_t skip = 1;
};

// The item a block carried.  text ends with 0xFF (when shorter than 384) and
// is already converted to the program's set.
struct ReceivedItem {
  int16_t mode = 0;         // the receive mode it belongs to
  int16_t ended = 0;        // an item end record was read for it
  int16_t marked = 0;       // the item end's address was 8000
  int16_t textLength = 0;   // bytes of text before the 0xFF
  int16_t badDateTime = 0;  // a schedule or calendar date or time that cannot exist
  ItemBuffer text = {};
  ScheduleFields schedule;  // SCHEDULE
  uint8_t days[4] = {};     // CALENDAR, as stored; the date in schedule
};
void clearReceivedItem(ReceivedItem *item);

enum BlockResult : int {
  kBlockMalformed = -1,   // a record that is not a record, or a schedule item
                          // with a record it cannot use
  kBlockItem = 0,         // the block is done (an item, when item->ended)
  kBlockExchangeEnd = 1,  // the exchange end record
};
// Parses one block (records, then 0xFF) of at most size bytes into item,
// updating state.  A block without its 0xFF within size is malformed.
int parseBlock(const uint8_t *block, int size, ReceiveParseState *state, ReceivedItem *item);
