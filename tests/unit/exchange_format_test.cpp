// The exchange format: the records of each kind of item, their checksums,
// the character conversion both ways, and the parser of received blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "comm/exchange_format.h"
#include "comm/serial_driver.h"
#include "frame/frame_state.h"

namespace {

// Builds items into lines of hexadecimal records, compares them with exact strings, and parses
// blocks of such records back into items. The helpers card and schedule run the whole chain of
// startRecords, one build call and finishRecords; parse hands a block to parseBlock together with
// a ReceiveParseState, which carries the mode and the skip flag from one block to the next.
// Round-trip tests join the two halves, while rawRecord makes well-formed records that the
// builders would not produce. The conversion tables and the day bytes are checked on their own in
// between.
struct Built {
  int result = 0;
  std::string records;
};

// The length is given explicitly because records and item texts can contain zero bytes.
std::string bytesOf(const uint8_t *p, int n) { return std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(n)); }

// The builders get a pointer without a length, so the text must carry its own end mark.
std::string storedText(const std::string &s) {
  std::string t = s;
  t.push_back(static_cast<char>(kTextEnd));
  return t;
}

// lastMode is the mode of the item sent before. If it equals mode, the builder leaves out the mode
// header; the default 0 matches none of the modes used here, so the header is written.
Built card(int mode, const std::string &text, int marked, int16_t lastMode = 0) {
  uint8_t buffer[kSendBufferSize];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  std::string t = storedText(text);
  Built b;
  b.result = buildCardItem(&writer, mode, reinterpret_cast<const uint8_t *>(t.data()), marked, &lastMode);
  int n = finishRecords(&writer);
  // A negative count means that something did not fit; the records then stay empty and any
  // comparison with an expected string fails.
  if (n >= 0) {
    b.records = bytesOf(buffer, n);
    // finishRecords puts a 0xFF behind the last record without counting it, and the receiving side
    // needs it as the end of the block.
    EXPECT_EQ(buffer[n], 0xFF);
  }
  return b;
}

Built schedule(const ScheduleFields &fields, const std::string &text, int marked) {
  uint8_t buffer[kSendBufferSize];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  std::string t = storedText(text);
  // Set to the item's own mode, so the expected strings of the schedule tests begin with the date
  // record instead of a mode header.
  int16_t lastMode = kModeSchedule;
  Built b;
  b.result = buildScheduleItem(&writer, &fields, reinterpret_cast<const uint8_t *>(t.data()), marked, &lastMode);
  int n = finishRecords(&writer);
  b.records = n >= 0 ? bytesOf(buffer, n) : "";
  return b;
}

// The lengths (LL) of the data records in a built buffer.
std::vector<int> dataLengths(const std::string &records) {
  std::vector<int> lengths;
  for (size_t p = 0; p < records.size();) {
    // The length stands in two hex digits behind the colon and the type at offset 7. Colon,
    // length, address, type and checksum take 1 + 2 + 4 + 2 + 2 = 11 characters and each data byte
    // two more, so a record with LL 07 is 25 characters long.
    int ll = std::stoi(records.substr(p + 1, 2), nullptr, 16);
    if (records.substr(p + 7, 2) == "00") {
      lengths.push_back(ll);
    }
    p += 11 + 2 * static_cast<size_t>(ll);
  }
  return lengths;
}

ScheduleFields fieldsOf(int year, int month, int day, int sh, int sm, int eh, int em, int ah, int am) {
  ScheduleFields f;
  // The year is kept in one byte as the distance from 1900, so 2026 becomes 126. For the times,
  // 0xFF means that none is set.
  f.year = static_cast<uint8_t>(year - 1900);
  f.month = static_cast<uint8_t>(month);
  f.day = static_cast<uint8_t>(day);
  f.startHour = static_cast<uint8_t>(sh);
  f.startMinute = static_cast<uint8_t>(sm);
  f.endHour = static_cast<uint8_t>(eh);
  f.endMinute = static_cast<uint8_t>(em);
  f.alarmHour = static_cast<uint8_t>(ah);
  f.alarmMinute = static_cast<uint8_t>(am);
  return f;
}

TEST(ExchangeRecords, ModeHeadersItemEndsAndExchangeEnd) {
  struct Case {
    int mode;
    const char *header;
  } cases[] = {
      {kModeTelephone, ":0200000290006C"},  {kModeBusinessCard, ":02000002C0003C"},
      {kModeMemo, ":02000002A0005C"},       {kModeSchedule, ":02000002B0004C"},
  };
  for (const Case &c : cases) {
    // With an empty text nothing stands between the mode header and the item end. The header
    // carries the mode code as two data bytes, 90 00 for the telephone, and its checksum follows
    // from 02 + 02 + 90 = 94, negated to 6C.
    Built b = card(c.mode, "", 0);
    EXPECT_EQ(b.records, std::string(c.header) + ":00000001FF") << c.mode;
  }
  // No header this time, since the last mode is the same. The mark travels in the address field of
  // the item end: 8000 for a marked item, 0000 otherwise.
  EXPECT_EQ(card(kModeTelephone, "", 1, kModeTelephone).records, ":008000017F");
  EXPECT_EQ(card(kModeTelephone, "", 0, kModeTelephone).records, ":00000001FF");

  uint8_t buffer[16];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  ASSERT_EQ(buildExchangeEnd(&writer), 0);
  ASSERT_EQ(finishRecords(&writer), 11);
  EXPECT_EQ(bytesOf(buffer, 11), ":000000FF01");
  EXPECT_EQ(modeCode(kModeCalendar), 0x8000);
  EXPECT_EQ(modeForCode(0x8000), kModeCalendar);
  // Codes must match exactly; an unknown code gives mode 0, and a mode that is not exchanged gives
  // code 0.
  EXPECT_EQ(modeForCode(0x9001), 0);
  EXPECT_EQ(modeCode(kModeSecret), 0);
}

TEST(ExchangeRecords, TextRecords) {
  // Converted text in whole display lines, address 8000 + bytes sent before.
  EXPECT_EQ(card(kModeTelephone, "ABC\x8E" "123", 0, kModeTelephone).records,
            ":078000004142430A31323313:00000001FF");
  EXPECT_EQ(card(kModeTelephone, "A_`", 0, kModeTelephone).records, ":038000004100003C:00000001FF")
      << "0x5F and 0x60 have no place on the line";

  // Whole display lines of 32 are packed while the record stays below 65 bytes. 384 bytes are
  // twelve lines, two to a record. A full line with its separator makes 33, and 33 + 32 = 65 is
  // too much, so the next line starts a new record; 32 + 32 = 64 still fits.
  struct Case {
    const char *name;
    std::string text;
    std::vector<int> lengths;
  } cases[] = {
      {"384 bytes without separators", std::string(384, 'M'), {64, 64, 64, 64, 64, 64}},
      {"a separator after a full line goes with it, not with the next 32",
       std::string(32, 'A') + "\x8E" + std::string(32, 'B'), {33, 32}},
      {"lines pack while below 65", std::string(31, 'A') + "\x8E" + std::string(32, 'B'), {64}},
      {"empty text sends no data record", "", {}},
  };
  for (const Case &c : cases) {
    Built b = card(kModeMemo, c.text, 0, kModeMemo);
    ASSERT_EQ(b.result, 0) << c.name;
    EXPECT_EQ(dataLengths(b.records), c.lengths) << c.name;
  }
  Built sixty = card(kModeMemo, std::string(64, 'x'), 0, kModeMemo);
  EXPECT_EQ(sixty.records.substr(0, 9), ":40800000");
  // The first record takes 64 bytes, so the one byte left over goes out with length 01 at address
  // 8000 + 40 hex.
  Built second = card(kModeMemo, std::string(65, 'x'), 0, kModeMemo);
  EXPECT_NE(second.records.find(":01804000"), std::string::npos) << "address of the second record";
}

TEST(ExchangeRecords, ScheduleAndCalendar) {
  EXPECT_EQ(schedule(fieldsOf(2026, 12, 24, 9, 30, 0xFF, 0xFF, 0xFF, 0xFF), "", 0).records,
            ":0AF00000323032362D31322D323419:05E0000030393A333015:00000001FF");
  // Fixes the order of the records: date at F000, time at E000, alarm at C000, then the text at
  // 8000 and the item end. An end time lengthens the time record from 5 to 11 characters, and
  // times of 0xFF send nothing.
  Built ranged = schedule(fieldsOf(1999, 1, 5, 9, 30, 11, 0, 9, 0), "X", 1);
  EXPECT_EQ(ranged.records,
            ":0AF00000313939392D30312D30350A"
            ":0BE0000030393A33307E31313A303095"
            ":05C0000030393A303038"
            ":018000005827"
            ":008000017F");
  Built untimed = schedule(fieldsOf(2001, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), "", 0);
  EXPECT_EQ(untimed.records, ":0AF00000323030312D30322D303324:00000001FF");

  // Schedule text lines are 26 wide: 26 + 26 = 52 in one record, the third
  // line would make 78.
  Built wide = schedule(fieldsOf(2001, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF), std::string(78, 'S'), 0);
  // The 10 is the date record, which also has type 00 and is therefore counted with the text.
  EXPECT_EQ(dataLengths(wide.records), (std::vector<int>{10, 52, 26}));

  uint8_t buffer[96];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  int16_t lastMode = 0;
  // Stored days run from the top bit of the first byte. On the line the order of bytes and bits is
  // reversed, so 80 00 00 02 is sent as 40 00 00 01.
  const uint8_t days[4] = {0x80, 0x00, 0x00, 0x02};  // day 1 and day 31
  ASSERT_EQ(buildCalendarMonth(&writer, 126, 3, days, &lastMode), 0);
  int n = finishRecords(&writer);
  EXPECT_EQ(bytesOf(buffer, n),
            ":0200000280007C:0AF00000323032362D30332D30311E:04D0000040000001EB:00000001FF");
  // The builder records the mode it has just announced, so that a following item of the same mode
  // can go without a header.
  EXPECT_EQ(lastMode, kModeCalendar);
}

// Four data bytes make 11 + 8 = 19 characters, which with the closing 0xFF fill the 20 bytes
// exactly.
TEST(ExchangeRecords, WriterRefusesWhatDoesNotFit) {
  uint8_t buffer[20];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  uint8_t data[8] = {};
  EXPECT_EQ(writeRecord(&writer, kRecordData, 0x8000, data, 4), 0);  // 19 bytes and the 0xFF
  EXPECT_EQ(writeRecord(&writer, kRecordItemEnd, 0, nullptr, 0), -1);
  // A refused record makes the whole buffer fail, so a caller may check once at the end.
  // startRecords clears that state again.
  EXPECT_EQ(finishRecords(&writer), -1);
  startRecords(&writer, buffer, sizeof buffer);
  EXPECT_EQ(writeRecord(&writer, kRecordData, 0x8000, data, 5), -1) << "21 bytes do not fit";
}

TEST(ExchangeRecords, ChecksumIsTwosComplementOfTheSum) {
  const uint8_t data[3] = {0xFF, 0xFF, 0x03};
  EXPECT_EQ(recordChecksum(0, 0, 0xFF, nullptr), 0x01);
  EXPECT_EQ(recordChecksum(0, 0x8000, 0x01, nullptr), 0x7F);
  // Length, both address bytes, type and data enter the sum: 3 + 4 * 255 + 3 = 1026, which is 2 in
  // the low byte, so the checksum is 0xFE.
  EXPECT_EQ(recordChecksum(3, 0xFFFF, 0x00, data), static_cast<uint8_t>(-(3 + 0xFF + 0xFF + 0xFF + 0xFF + 0x03)));
}

TEST(ExchangeConversion, EveryByteBothWays) {
  // The pairs, as (stored byte, line byte), written out once more here so
  // that a mistyped table entry shows.
  const char *pairs =
      "8E0A8F0DA0B5A190A2B6A3B7A4B8A5B9A6BAA7BBA8BCA9BDAAC6ABC7ACC8ADC9AECAAFAD"
      "B0A0B182B2A1B3A2B4A3B585B68AB78DB895B997BA83BB88BC8CBD93BE96BFA8C08EC1CB"
      "C2CCC399C49AC5CDC6CFC7A5C8D1C992CA80CB8FCCE8CDE1CEBECF9BD084D189D28BD394"
      "D481D5CED6D0D7A4D8D2D991DA87DB86DCEDDD9CDE9DDFEAE5A6E6A7E7F5E8F6E9F1EAF8"
      "EBFDECD3EDE6EEABEFACF0D4F19FF2B3F3D8F4AEF5AFF6FBF715";
  // Both directions are filled from the same pairs; -1 marks a byte for which no pair was given.
  int sent[256];
  int back[256];
  for (int i = 0; i < 256; ++i) {
    sent[i] = -1;
    back[i] = -1;
  }
  size_t count = std::strlen(pairs) / 4;
  for (size_t i = 0; i < count; ++i) {
    int from = std::stoi(std::string(pairs + 4 * i, 2), nullptr, 16);
    int to = std::stoi(std::string(pairs + 4 * i + 2, 2), nullptr, 16);
    sent[from] = to;
    back[to] = from;
  }
  // Each pair takes four digits; the count catches a pair lost from or added to the string.
  ASSERT_EQ(count, 85u);
  for (int b = 0; b < 256; ++b) {
    // Printable characters other than 0x5F and 0x60 pass unchanged, and so does 0xFF.
    bool kept = (b >= 0x20 && b <= 0x7E && b != 0x5F && b != 0x60) || b == 0xFF;
    int expectedSent = kept ? b : (sent[b] >= 0 ? sent[b] : 0x00);
    // The two directions treat a byte without a partner differently: sending gives 0x00, receiving
    // gives a blank. That is why the round trip below is limited to bytes that are kept or paired.
    int expectedBack = kept ? b : (back[b] >= 0 ? back[b] : 0x20);
    EXPECT_EQ(kTransmitTable[b], expectedSent) << "stored byte " << b;
    EXPECT_EQ(kReceiveTable[b], expectedBack) << "line byte " << b;
    if (kept || sent[b] >= 0) {
      EXPECT_EQ(kReceiveTable[kTransmitTable[b]], b) << "round trip of " << b;
    }
  }
  uint8_t bytes[4] = {0x8E, 0x00, 0xF7, 0x41};
  convertForTransmit(bytes, 4);
  // The conversion works in place, so the same array is the input for the way back. The explicit
  // length keeps the zero byte in the expected string.
  EXPECT_EQ(bytesOf(bytes, 4), std::string("\x0A\x00\x15\x41", 4));
  convertReceived(bytes, 4);
  EXPECT_EQ(bytesOf(bytes, 4), std::string("\x8E\x20\xF7\x41", 4)) << "the 0x00 comes back a blank";
}

TEST(ExchangeConversion, DayBytes) {
  EXPECT_EQ(mirrorByte(0x01), 0x80);
  // The bits are reversed: 1100 0100 becomes 0010 0011.
  EXPECT_EQ(mirrorByte(0xC4), 0x23);
  const uint8_t stored[4] = {0x80, 0x40, 0x00, 0x03};  // days 1, 10, 31, 32
  uint8_t line[4];
  uint8_t again[4];
  // The first line byte is the mirrored last stored byte: 03 gives C0, and 80 ends up last as 01.
  // Doing it twice restores the input, so one function serves both sending and receiving.
  transformDayBytes(stored, line);
  EXPECT_EQ(bytesOf(line, 4), std::string("\xC0\x00\x02\x01", 4));
  transformDayBytes(line, again);
  EXPECT_EQ(bytesOf(again, 4), bytesOf(stored, 4));
}

// --- Parsing -----------------------------------------------------------------

std::string block(const std::string &records) { return records + "\xFF"; }

// The size passed includes the closing 0xFF. state is read and updated, so a test can start in the
// middle of an exchange and look at what is left for the next block.
int parse(const std::string &b, ReceiveParseState *state, ReceivedItem *item) {
  return parseBlock(reinterpret_cast<const uint8_t *>(b.data()), static_cast<int>(b.size()), state, item);
}

// Records of any content, with a right checksum, for the cases the builder
// never makes.
std::string rawRecord(uint8_t type, uint16_t address, const std::string &data) {
  // Room for the longest record: one length byte allows 255 data bytes, which make 11 + 510 = 521
  // characters plus the closing 0xFF.
  uint8_t buffer[600];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  EXPECT_EQ(writeRecord(&writer, type, address, reinterpret_cast<const uint8_t *>(data.data()),
                        static_cast<int>(data.size())), 0);
  // Takes the length from the writer without calling finishRecords, so the result has no 0xFF at
  // its end and can be joined with other records before block closes them.
  return bytesOf(buffer, writer.length);
}

std::string text(const ReceivedItem &item) { return bytesOf(item.text.text, item.textLength); }

TEST(ExchangeParse, CardItemsRoundTrip) {
  // A text of every byte the line carries comes back as it was.
  std::string all;
  for (int b = 1; b < 255; ++b) {
    if (kTransmitTable[b] != 0 && b != 0x8F) {
      all.push_back(static_cast<char>(b));
    }
  }
  // 93 printable and 84 paired bytes qualify, 177 together, so nothing is cut off here and the
  // text stays well below the 384 bytes of an item.
  all = all.substr(0, 200);
  for (int mode : {kModeTelephone, kModeBusinessCard, kModeMemo}) {
    Built b = card(mode, all, 1);
    ReceiveParseState state;
    ReceivedItem item;
    ASSERT_EQ(parse(block(b.records), &state, &item), kBlockItem);
    EXPECT_EQ(state.skip, 0);
    EXPECT_EQ(state.mode, mode);
    EXPECT_EQ(item.mode, mode);
    EXPECT_EQ(item.ended, 1);
    EXPECT_EQ(item.marked, 1);
    EXPECT_EQ(text(item), all);
    // The parser writes the end mark behind the text, at the index that equals its length.
    EXPECT_EQ(item.text.text[all.size()], kTextEnd);
  }
}

TEST(ExchangeParse, ScheduleAndCalendarRoundTrip) {
  // The end time 0:05 lies before the start time 23:59 and is still accepted; times are checked
  // for range, not for their order.
  ScheduleFields f = fieldsOf(2099, 12, 31, 23, 59, 0, 5, 23, 59);
  Built b = schedule(f, "MEETING\x8E" "ROOM 4", 0);
  // The block has no mode header, so the mode has to come from the state, as it would after an
  // earlier item of the same kind.
  ReceiveParseState state{kModeSchedule, 0};
  ReceivedItem item;
  ASSERT_EQ(parse(block(b.records), &state, &item), kBlockItem);
  EXPECT_EQ(std::memcmp(&item.schedule, &f, sizeof f), 0);
  EXPECT_EQ(text(item), "MEETING\x8E" "ROOM 4");
  EXPECT_EQ(item.badDateTime, 0);
  EXPECT_EQ(item.marked, 0);

  uint8_t buffer[80];
  RecordWriter writer;
  startRecords(&writer, buffer, sizeof buffer);
  int16_t lastMode = 0;
  const uint8_t days[4] = {0x12, 0x34, 0x56, 0x78};
  ASSERT_EQ(buildCalendarMonth(&writer, 101, 2, days, &lastMode), 0);
  int n = finishRecords(&writer);
  state = ReceiveParseState{};
  // One more than the counted length, to include the 0xFF that finishRecords placed behind the
  // records.
  ASSERT_EQ(parseBlock(buffer, n + 1, &state, &item), kBlockItem);
  EXPECT_EQ(item.mode, kModeCalendar);
  EXPECT_EQ(item.schedule.year, 101);
  EXPECT_EQ(item.schedule.month, 2);
  EXPECT_EQ(bytesOf(item.days, 4), bytesOf(days, 4));
}

// While skip is set, records are read but not stored, and the block still returns as an item with
// ended 0. A header with a known code clears the flag, an unknown or short one sets it. The
// exchange end is obeyed even while skipping.
TEST(ExchangeParse, SkipFlagAndModeHeaders) {
  const std::string header = rawRecord(kRecordModeHeader, 0, std::string("\x90\x00", 2));
  const std::string unknown = rawRecord(kRecordModeHeader, 0, std::string("\x91\x00", 2));
  // Two bytes at 8000, so a following piece of text must start at 8002. The same record twice is
  // therefore a break in the sequence, unless a header between them starts the item afresh.
  const std::string data = rawRecord(kRecordData, 0x8000, "AB");
  const std::string end = ":00000001FF";
  const std::string marked = ":008000017F";
  const std::string exchangeEnd = ":000000FF01";
  struct Case {
    const char *name;
    ReceiveParseState state;
    std::string records;
    int result;
    int ended;
    std::string text;
    int skipAfter;
  } cases[] = {
      {"records before the first header are skipped", {kModeMemo, 1}, data + end, kBlockItem, 0, "", 1},
      {"exchange end while skipping still ends", {kModeMemo, 1}, data + end + exchangeEnd, kBlockExchangeEnd, 0, "", 1},
      {"a header ends skipping", {kModeMemo, 1}, header + data + marked, kBlockItem, 1, "AB", 0},
      {"an unknown code starts skipping", {kModeMemo, 0}, unknown + data + end, kBlockItem, 0, "", 1},
      {"no header needed once known", {kModeMemo, 0}, data + rawRecord(kRecordData, 0x8002, "AB") + end, kBlockItem, 1, "ABAB", 0},
      {"a gap in the text addresses", {kModeMemo, 0}, data + data + end, kBlockMalformed, 0, "AB", 0},
      {"data before a header is dropped", {kModeMemo, 0}, data + header + data + end, kBlockItem, 1, "AB", 0},
      {"exchange end", {kModeMemo, 0}, exchangeEnd, kBlockExchangeEnd, 0, "", 0},
      {"other record types are skipped", {kModeMemo, 0}, rawRecord(0x05, 0, "ZZ") + data + end, kBlockItem, 1, "AB", 0},
      {"a short header is unknown", {kModeMemo, 0}, rawRecord(kRecordModeHeader, 0, "\x90") + data + end, kBlockItem, 0, "", 1},
  };
  for (const Case &c : cases) {
    // Copied because the parser changes it; the skip flag is compared after the call.
    ReceiveParseState state = c.state;
    ReceivedItem item;
    EXPECT_EQ(parse(block(c.records), &state, &item), c.result) << c.name;
    EXPECT_EQ(item.ended, c.ended) << c.name;
    EXPECT_EQ(text(item), c.text) << c.name;
    EXPECT_EQ(state.skip, c.skipAfter) << c.name;
  }
}

TEST(ExchangeParse, BoundsAndMalformedRecords) {
  const std::string end = ":00000001FF";
  // The block ends at a byte of value 0xFF, not at the characters "FF" of the last checksum, so
  // the first case has no end. A length of FF promises 255 data bytes and must be refused before
  // any are read.
  struct Case {
    const char *name;
    std::string bytes;  // the whole block, terminator included where wanted
    int result;
  } cases[] = {
      {"no 0xFF within the block", ":00000001FF", kBlockMalformed},
      {"bad checksum", block(":00000001FE"), kBlockMalformed},
      {"lower-case digits are accepted", block(":0280000041aa93" + end), kBlockItem},
      {"a non-hex digit", block(":0G80000041AA93"), kBlockMalformed},
      {"a length reaching past the block", block(":FF800000"), kBlockMalformed},
      {"a record cut by the 0xFF", block(":0280000041"), kBlockMalformed},
      {"garbage between records", block(end + "x" + end), kBlockMalformed},
      {"an empty block", block(""), kBlockItem},
  };
  for (const Case &c : cases) {
    ReceiveParseState state{kModeTelephone, 0};
    ReceivedItem item;
    EXPECT_EQ(parse(c.bytes, &state, &item), c.result) << c.name;
  }

  // More than 384 bytes of text: the rest is dropped, nothing written past
  // the item; unmapped bytes become blanks.
  std::string records;
  for (int i = 0; i < 7; ++i) {
    // Addresses run on from 8002 without a gap, because two bytes are put in front below. Together
    // that makes 2 + 7 * 64 = 450 bytes, with the last records lying beyond the 384 that can be
    // stored.
    records += rawRecord(kRecordData, static_cast<uint16_t>(0x8002 + 64 * i), std::string(64, 'Q'));
  }
  records = rawRecord(kRecordData, 0x8000, std::string("\x01\x5F", 2)) + records + end;
  ReceiveParseState state{kModeMemo, 0};
  ReceivedItem item;
  ASSERT_EQ(parse(block(records), &state, &item), kBlockItem);
  EXPECT_EQ(item.textLength, 384);
  EXPECT_EQ(text(item), "  " + std::string(382, 'Q'));
  // A 0xFF inside the data ends the text there.
  state = ReceiveParseState{kModeMemo, 0};
  ASSERT_EQ(parse(block(rawRecord(kRecordData, 0x8000, "AB\xFF" "CD") + end), &state, &item), kBlockItem);
  EXPECT_EQ(text(item), "AB");
  // The end mark stands at index 2. The item held a "Q" at index 3 from the block before, so the 0
  // shows that it was cleared and that "CD" was not stored.
  EXPECT_EQ(item.text.text[3], 0);
}

// Two kinds of failure are kept apart. An impossible date or time still yields an item, with
// badDateTime set, while a lost date record, a gap in the text or data at an unknown address makes
// the block malformed.
TEST(ExchangeParse, ScheduleRecords) {
  const std::string end = ":00000001FF";
  const std::string date = rawRecord(kRecordData, kAddressDate, "2024-02-29");
  struct Case {
    const char *name;
    std::string records;
    int result;
    int bad;
    // 0xFF stands for a time that was not set. A bad part does not undo a good one: "09:30~10:60"
    // keeps the start hour 9, and an alarm without a start time keeps its 8.
    int startHour, endHour, alarmHour;
  } cases[] = {
      {"date only", date + end, kBlockItem, 0, 0xFF, 0xFF, 0xFF},
      {"LL 05 gives no end time", date + rawRecord(0, kAddressTime, "09:30") + end, kBlockItem, 0, 9, 0xFF, 0xFF},
      {"range", date + rawRecord(0, kAddressTime, "09:30~23:00") + end, kBlockItem, 0, 9, 23, 0xFF},
      {"alarm", date + rawRecord(0, kAddressTime, "09:30") + rawRecord(0, kAddressAlarm, "08:00") + end,
       kBlockItem, 0, 9, 0xFF, 8},
      {"C100 is ignored", date + rawRecord(0, kAddressIgnored, "WHATEVER") + end, kBlockItem, 0, 0xFF, 0xFF, 0xFF},
      {"unknown address with data", date + rawRecord(0, 0x1234, "X") + end, kBlockMalformed, 0, 0xFF, 0xFF, 0xFF},
      {"unknown address without data", date + rawRecord(0, 0x1234, "") + end, kBlockItem, 0, 0xFF, 0xFF, 0xFF},
      {"29 February 2023", rawRecord(0, kAddressDate, "2023-02-29") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"year 2100", rawRecord(0, kAddressDate, "2100-01-01") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"month 13", rawRecord(0, kAddressDate, "2001-13-01") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"day 0", rawRecord(0, kAddressDate, "2001-01-00") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"letters in the date", rawRecord(0, kAddressDate, "20X1-01-01") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"short date", rawRecord(0, kAddressDate, "2001-01") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"no date record: one was lost", rawRecord(0, 0x8000, "A") + end, kBlockMalformed, 1, 0xFF, 0xFF, 0xFF},
      {"a gap in the text", date + rawRecord(0, 0x8001, "A") + end, kBlockMalformed, 0, 0xFF, 0xFF, 0xFF},
      {"hour 24", date + rawRecord(0, kAddressTime, "24:00") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"minute 60", date + rawRecord(0, kAddressTime, "09:30~10:60") + end, kBlockItem, 1, 9, 0xFF, 0xFF},
      {"LL 7 time", date + rawRecord(0, kAddressTime, "09:30~1") + end, kBlockItem, 1, 0xFF, 0xFF, 0xFF},
      {"alarm without a start time", date + rawRecord(0, kAddressAlarm, "08:00") + end, kBlockItem, 1, 0xFF, 0xFF, 8},
  };
  for (const Case &c : cases) {
    ReceiveParseState state{kModeSchedule, 0};
    ReceivedItem item;
    EXPECT_EQ(parse(block(c.records), &state, &item), c.result) << c.name;
    // The remaining columns count only for accepted blocks; for a malformed one the fields are not
    // compared.
    if (c.result != kBlockItem) {
      continue;
    }
    EXPECT_EQ(item.badDateTime, c.bad) << c.name;
    EXPECT_EQ(item.schedule.startHour, c.startHour) << c.name;
    EXPECT_EQ(item.schedule.endHour, c.endHour) << c.name;
    EXPECT_EQ(item.schedule.alarmHour, c.alarmHour) << c.name;
  }
}

TEST(ExchangeParse, CalendarRecords) {
  const std::string end = ":00000001FF";
  ReceiveParseState state{kModeCalendar, 0};
  ReceivedItem item;
  // The day is read and not used; a short day record fills the rest with 0.
  ASSERT_EQ(parse(block(rawRecord(0, kAddressDate, "2001-04-31") + rawRecord(0, kAddressDays, "\x01\x02") + end),
                  &state, &item), kBlockItem);
  EXPECT_EQ(item.badDateTime, 0);
  EXPECT_EQ(item.schedule.month, 4);
  // The two bytes are taken as 01 02 00 00 and turned round: 01 becomes 80 in the last place and
  // 02 becomes 40 before it.
  EXPECT_EQ(bytesOf(item.days, 4), std::string("\x00\x00\x40\x80", 4));
  // A day record with no data counts as present and leaves the block valid; the bad flag comes
  // from the year 1900. The next block has no day record at all and is refused.
  ASSERT_EQ(parse(block(rawRecord(0, kAddressDate, "1900-04-01") + rawRecord(0, kAddressDays, "") + end), &state,
                  &item), kBlockItem);
  EXPECT_EQ(item.badDateTime, 1);
  EXPECT_EQ(parse(block(rawRecord(0, kAddressDate, "2001-04-01") + end), &state, &item), kBlockMalformed)
      << "a month without its days lost a record";
}

}  // namespace
