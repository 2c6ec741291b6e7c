// Transmit and receive of every mode against the organizer simulator over
// the virtual link, in virtual time: the bytes on the line, the items the
// organizer took, the files afterwards; a round trip; resends, stops,
// aborts, a silent organizer and Esc; a noisy line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "comm/exchange_format.h"
#include "comm/receive.h"
#include "comm/serial_driver.h"
#include "comm/transmit.h"
#include "store/file_names.h"
#include "platform/clock.h"
#include "platform/serial.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "tests/peer/exchange_fixture.h"
#include "tests/peer/virtual_organizer.h"
#include "tests/unit/store_fixture.h"

namespace {

using storetest::Bytes;

// Filled by noteMessage, which startExchangeState installs as the exchange's message hook. Being a
// global, it outlives a single test, so SetUp empties it; TransmitAnswersOfTheOrganizer also
// empties it before each table row.
std::vector<std::string> messages;

// Keeps the first text and drops the second argument, so the tests compare with the message
// constants alone.
void noteMessage(const char *text, const char *) { messages.emplace_back(text); }
// The cancel hook given to the exchange: nonzero asks it to stop. It reads the keyboard on each
// call, which is the polling that neverCancels further down leaves out.
int escPressed() { return readKey() == kKeyEsc ? 1 : 0; }

// The Esc key as the BIOS reports it, character 0x1B with scan code 0x01. Tests hand it to
// pressKeyAtTick before they start an exchange, because the exchange call does not return until it
// has ended.
const BiosKeystroke kEsc{0x1B, 0x01, 0};

// Adds the exchange state and the virtual time host to the store fixture. The helpers write data
// sets through the store's own calls and close the item stores again, so a test opens what it
// sends just as the program would.
class ExchangeTest : public storetest::StoreTest {
 protected:
  // Builds up from the store to the exchange state to the virtual time host; TearDown takes them
  // down in the opposite order. startExchangeState puts the clock at its fixed virtual time before
  // the host is installed.
  void SetUp() override {
    storetest::StoreTest::SetUp();
    exchangetest::startExchangeState(noteMessage, escPressed);
    // Several tests expect no message at all, so a text left by an earlier test in the same
    // process would fail them.
    messages.clear();
    installVirtualTimeHost();
  }
  // The host goes first, while the ports and the driver it was installed over are still set up;
  // the store fixture goes last.
  void TearDown() override {
    removeVirtualTimeHost();
    exchangetest::endExchangeState();
    storetest::StoreTest::TearDown();
  }

  // --- data sets made through the store --------------------------------
  void cards(int mode, const std::vector<std::pair<std::string, int>> &items) {
    // Both tables are indexed by the mode number, with slot 0 unused, so this helper takes the
    // three card modes only. The schedule and the calendar have helpers of their own below.
    static const char *kData[] = {"", "PQDTOOL.TEL", "PQDTOOL.BSI", "PQDTOOL.MEM"};
    static const char *kMark[] = {"", "PQDTOOL.TMK", "PQDTOOL.BMK", "PQDTOOL.MMK"};
    // A failed ASSERT leaves this helper but not the test that called it, so the first failure
    // reported is the one to look at. Business cards need their own kind of store.
    ASSERT_GE(open(mode == kModeBusinessCard ? kStoreBusinessCards : kStoreCards, kData[mode], kMark[mode]), 0);
    for (const auto &item : items) {
      // The second of the pair is the item's mark, 0 or 1.
      ASSERT_GE(append(item.first, item.second), 0);
    }
    ASSERT_EQ(saveStore(), 0);
    closeStore();
  }
  // items[i] goes with texts[i]. The loop runs over items, so texts must be at least as long. The
  // order given need not be the order of time: the store sorts by date and time.
  void schedule(const std::vector<ScheduleItem> &items, const std::vector<std::string> &texts) {
    ASSERT_EQ(openScheduleStore(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      ItemBuffer text = buffer(texts[i]);
      LineLengths lines{};
      ASSERT_EQ(insertScheduleItem(&text, &lines, items[i]), 0);
    }
    ASSERT_EQ(saveScheduleStore(), 0);
    closeScheduleStore();
  }
  // Each row is a year, a month and then any number of days to highlight. A row of just two
  // numbers, such as {2026, 11}, still makes a month record, one with no day set.
  void months(const std::vector<std::vector<int>> &yearMonthDays) {
    ASSERT_EQ(openCalendarFile(), 0);
    for (const auto &m : yearMonthDays) {
      int index = ensureMonthRecord(m[0], m[1]);
      ASSERT_GE(index, 0);
      // Days start at the third number, after the year and the month.
      for (size_t d = 2; d < m.size(); ++d) {
        setDayBit(index, m[d], 1);
      }
    }
    ASSERT_EQ(writeCalendarFile(), 0);
  }
  // Minus one stands for a time that is not given. when(2026, 12, 24, 9, 30) starts at 09:30 with
  // no end and no alarm. The casts are needed because braces refuse to narrow an int to int16_t.
  static ScheduleItem when(int y, int mo, int d, int sh = -1, int sm = -1, int eh = -1, int em = -1, int ah = -1,
                           int am = -1, int mark = 0) {
    ScheduleItem item;
    item.date = Date{static_cast<int16_t>(y), static_cast<int16_t>(mo), static_cast<int16_t>(d)};
    item.times = ScheduleTimes{static_cast<int16_t>(sh), static_cast<int16_t>(sm), static_cast<int16_t>(eh),
                               static_cast<int16_t>(em)};
    item.alarmHour = static_cast<int16_t>(ah);
    item.alarmMinute = static_cast<int16_t>(am);
    // The switch follows the alarm hour: an item is given an alarm by giving it an hour, with no
    // separate argument.
    item.alarmSwitch = ah >= 0 ? 1 : 0;
    item.mark = static_cast<int16_t>(mark);
    return item;
  }

  // The records an item makes, from the exchange format's builder (its
  // own tables test it against the rules).
  static std::string cardRecords(int mode, const std::string &readable, int marked, int16_t *lastMode) {
    // lastMode carries the mode of the item before. The caller starts it at 0 and passes the same
    // variable for all items of an exchange, so the mode header comes out once and not before
    // every item.
    uint8_t buffer[kSendBufferSize];
    RecordWriter writer;
    startRecords(&writer, buffer, sizeof buffer);
    Bytes r = storetest::record(readable);
    // EXPECT and not ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(buildCardItem(&writer, mode, r.data(), marked, lastMode), 0);
    return std::string(reinterpret_cast<char *>(buffer), static_cast<size_t>(writer.length));
  }

  static std::string heard(const sim::Organizer &o) { return std::string(o.heard.begin(), o.heard.end()); }

  // Takes every file of the test's directory by name and content. The directory is listed in no
  // fixed order, so the sort is what lets two snapshots be compared entry by entry.
  void snapshot(std::vector<std::pair<std::string, Bytes>> *files) {
    files->clear();
    for (const auto &entry : std::filesystem::directory_iterator(root)) {
      files->emplace_back(entry.path().filename().string(), get(entry.path().filename().string()));
    }
    std::sort(files->begin(), files->end());
  }
};

// --- transmit ------------------------------------------------------------------

TEST_F(ExchangeTest, TransmitModeItemsOfEveryCardMode) {
  for (int mode : {kModeTelephone, kModeBusinessCard, kModeMemo}) {
    // Added out of alphabetical order, so that sending in index order and sending in the order of
    // the data file give different bytes.
    cards(mode, {{"BAKER|0123", 1}, {"ADAMS|4567", 0}, {"CLARK|" + std::string(70, 'x'), 0}});
    // The simulator has to be on the port before the transmit starts. A new one for each mode
    // keeps heard and received to that mode's exchange.
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    ASSERT_GE(open(mode == kModeBusinessCard ? kStoreBusinessCards : kStoreCards,
                   dataSetPath(mode == kModeTelephone ? kFileTel : mode == kModeBusinessCard ? kFileBsi : kFileMem),
                   dataSetPath(mode == kModeTelephone ? kFileTmk : mode == kModeBusinessCard ? kFileBmk : kFileMmk)),
              0);
    EXPECT_EQ(transmitModeItems(mode), 0) << mode;
    // In index order, the header once, the exchange end last.
    std::string expected = "\r\n";
    // Zero is the state before any item, so the first call below writes the header and the later
    // ones leave it out.
    int16_t last = 0;
    // The expected bytes are read back through the index, position by position. Record numbers
    // count from 1 and readItem counts from 0, hence the minus one.
    for (int p = 0; p < itemStore.itemCount; ++p) {
      uint8_t r[kItemSize];
      ASSERT_EQ(readItem(r, recordNumber(p) - 1, kItemSize), 0);
      std::string readable;
      for (int i = 0; i < textLength(r, 0); ++i) {
        // The field separator 0x8E is shown as '|', the form storetest::record takes, so
        // cardRecords can make the same record again.
        readable += r[i] == 0x8E ? '|' : static_cast<char>(r[i]);
      }
      expected += cardRecords(mode, readable, markFlag(p), &last);
    }
    // The exchange end. Like the other records here it is hex text whose bytes add up to a
    // multiple of 256: 00 + 00 + 00 + FF + 01 is 0x100.
    expected += ":000000FF01";
    EXPECT_EQ(heard(peer.organizer), expected) << mode;
    ASSERT_EQ(peer.organizer.received.size(), 3u) << mode;
    EXPECT_TRUE(peer.organizer.stats.exchangeEnded) << mode;
    closeStore();
    EXPECT_TRUE(messages.empty());
  }
}

TEST_F(ExchangeTest, TransmitSelectedItemsInListOrder) {
  cards(kModeTelephone, {{"A|1", 0}, {"B|2", 1}, {"C|3", 0}, {"D|4", 0}});
  ASSERT_GE(open(), 0);
  SelectionList list;
  // toggleSelection returns 1 when the position is picked after the call and 0 when it is not.
  // Picking 3, 1 and 2 and then 2 again leaves 1 and 3, so B goes before D although D was picked
  // first.
  EXPECT_EQ(toggleSelection(&list, 3), 1);
  EXPECT_EQ(toggleSelection(&list, 1), 1);
  EXPECT_EQ(toggleSelection(&list, 2), 1);
  EXPECT_EQ(toggleSelection(&list, 2), 0) << "SET on a picked item removes it";
  VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
  EXPECT_EQ(transmitSelectedItems(kModeTelephone, &list), 0);
  int16_t last = 0;
  std::string expected = "\r\n" + cardRecords(kModeTelephone, "B|2", 1, &last);
  expected += cardRecords(kModeTelephone, "D|4", 0, &last) + ":000000FF01";
  EXPECT_EQ(heard(peer.organizer), expected);
  closeStore();
}

TEST_F(ExchangeTest, SelectionListHoldsAHundred) {
  SelectionList list;
  // The odd positions from 199 down to 1 are exactly a hundred. They go in from the highest to the
  // lowest, so the sorted check at the end shows that the list orders them itself.
  for (int p = 199; p >= 0; p -= 2) {
    toggleSelection(&list, p);
  }
  EXPECT_EQ(list.count, 100);
  EXPECT_EQ(toggleSelection(&list, 0), 0) << "a new one is not added";
  EXPECT_EQ(toggleSelection(&list, 1), 1) << "a picked one is not removed at the limit";
  EXPECT_EQ(list.count, 100);
  EXPECT_TRUE(std::is_sorted(list.positions, list.positions + list.count));
}

TEST_F(ExchangeTest, TransmitScheduleItemsAndRanges) {
  // LATER is stored before FIRST but starts at 09:30 against 08:00, so FIRST must be sent first.
  // The four items lie on three dates, which the ranges below cut in different ways.
  schedule({when(2026, 12, 24, 9, 30), when(2026, 12, 24, 8, 0, 9, 0, 7, 45, 1), when(2026, 12, 31),
            when(2027, 1, 2, 23, 0)},
           {"LATER", "FIRST|ROOM 4", "NEW YEAR", "NEXT YEAR"});
  ASSERT_EQ(openScheduleStore(), 0);
  {
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    // Both ends belong to the range: two items on the 24th and one on the 31st make three, and the
    // item of 2027 stays out.
    EXPECT_EQ(transmitScheduleRange(Date{2026, 12, 24}, Date{2026, 12, 31}), 0);
    const auto &got = peer.organizer.received;
    ASSERT_EQ(got.size(), 3u);
    const std::vector<uint8_t> text = got[0].text();
    EXPECT_EQ(std::string(text.begin(), text.end()), "FIRST\nROOM 4");
    EXPECT_TRUE(got[0].marked);
    // The lengths are those of the call (2), the mode header record (15) and the date record (31),
    // whose data is the text 2026-12-24.
    EXPECT_EQ(std::string(heard(peer.organizer), 0, 2 + 15 + 31),
              "\r\n:02000002B0004C:0AF00000323032362D31322D323419");
    // The times travel as text too: this is 08:00~09:00, eleven characters and so a count of 0B,
    // and the next is the alarm 07:45 with a count of 05. The checksums are left out of the
    // search.
    EXPECT_NE(heard(peer.organizer).find(":0BE0000030383A30307E30393A3030"), std::string::npos);
    EXPECT_NE(heard(peer.organizer).find(":05C0000030373A3435"), std::string::npos);
  }
  {
    // The range is cut to the stored dates; the one item by itself.
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    EXPECT_EQ(transmitScheduleRange(Date{1901, 1, 1}, Date{2099, 12, 31}), 0);
    EXPECT_EQ(peer.organizer.received.size(), 4u);
  }
  {
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    EXPECT_EQ(transmitScheduleRange(Date{2028, 1, 1}, Date{2029, 1, 1}), -1);
    EXPECT_TRUE(peer.organizer.heard.empty()) << "nothing to send, nothing sent";
  }
  {
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    // Position 3 is the last of the four, the item of 2027. Sent by itself it must still carry its
    // date, the record at address F000.
    EXPECT_EQ(transmitScheduleItem(3), 0);
    ASSERT_EQ(peer.organizer.received.size(), 1u);
    EXPECT_NE(peer.organizer.received[0].find(0xF000), nullptr);
  }
  closeScheduleStore();
}

TEST_F(ExchangeTest, TransmitMonthsWithHighlights) {
  months({{2026, 11}, {2026, 12, 1, 24, 31}, {2027, 1, 2}});
  ASSERT_EQ(openCalendarFile(), 0);
  {
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    // In the four data bytes day 1 is the lowest bit of the last byte and day d is bit d - 1. Days
    // 1, 24 and 31 are bits 0, 23 and 30, together 40800001. December and January share one mode
    // header.
    EXPECT_EQ(transmitCalendarRange(Date{2026, 1, 1}, Date{2027, 12, 1}), 0);
    EXPECT_EQ(heard(peer.organizer),
              "\r\n:0200000280007C:0AF00000323032362D31322D30311E:04D00000408000016B:00000001FF"
              ":0AF00000323032372D30312D30311F:04D00000000000022A:00000001FF:000000FF01")
        << "November has no highlighted day and is skipped";
  }
  {
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
    EXPECT_EQ(transmitMonth(2030, 5), 0) << "a month without a record goes without highlights";
    ASSERT_EQ(peer.organizer.received.size(), 1u);
  }
  closeCalendarFile();
}

TEST_F(ExchangeTest, AllDataInModeOrderWithHeadersOnce) {
  cards(kModeTelephone, {{"T1|1", 0}, {"T2|2", 1}});
  cards(kModeMemo, {{"M1", 0}});
  schedule({when(2026, 12, 24)}, {"S1"});
  months({{2026, 12, 5}});
  VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
  int last = 0;
  EXPECT_EQ(transmitAllData(&last), 0);
  EXPECT_EQ(last, kModeCalendar);
  const auto &got = peer.organizer.received;
  ASSERT_EQ(got.size(), 5u);
  std::vector<int> modes;
  for (const auto &item : got) {
    modes.push_back(item.mode);
  }
  EXPECT_EQ(modes, (std::vector<int>{sim::kTelephone, sim::kTelephone, sim::kMemo, sim::kSchedule, sim::kCalendar}));
  std::string line = heard(peer.organizer);
  size_t headers = 0;
  // A colon stands only at the start of a record, so this pattern cannot match inside a record's
  // data. The search goes on one character after each hit.
  for (size_t at = line.find(":02000002"); at != std::string::npos; at = line.find(":02000002", at + 1)) {
    ++headers;
  }
  EXPECT_EQ(headers, 4u) << "one header for each mode with items";
  EXPECT_EQ(itemStore.dataHandle, -1) << "every data set closed again";
  EXPECT_FALSE(exists("PQDTOOL.BSI")) << "an empty data set is not left behind";
}

TEST_F(ExchangeTest, AllDataOfAnEmptyDataSetLeavesNoFiles) {
  // With no data set at all the organizer is still called and told that the exchange is over, and
  // opening the missing files to look must not create them.
  VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
  int last = 0;
  EXPECT_EQ(transmitAllData(&last), 0);
  EXPECT_EQ(heard(peer.organizer), "\r\n:000000FF01");
  std::vector<std::pair<std::string, Bytes>> files;
  snapshot(&files);
  EXPECT_TRUE(files.empty()) << files.front().first;
}

// --- resend, stop, abort, silence, Esc ---------------------------------------------

TEST_F(ExchangeTest, TransmitAnswersOfTheOrganizer) {
  cards(kModeTelephone, {{"A|1", 0}, {"B|2", 0}, {"C|3", 0}});
  // One row per way the organizer can answer. Items count from 0, so resendItem = 1 means B.
  // received is the number of items the organizer took, an empty message means none was shown, and
  // lastHeard is the last character it got: '\n' ends a call, 'F' an item and '1' the exchange
  // end.
  struct Case {
    const char *name;
    sim::Config config;
    bool allData;
    int result;
    size_t received;
    std::string message;
    char lastHeard;
  };
  // Applies the edit to a default Config, so a row names just what it changes. In the last row
  // call 7 falls into the second connect, since a connect makes five calls.
  auto config = [](auto edit) {
    sim::Config c;
    edit(c);
    return c;
  };
  std::vector<Case> cases = {
      {"resend in mode items aborts without a message", config([](sim::Config &c) { c.resendItem = 1; }), false, -1,
       1, "", '"'},
      {"resend in all data sends again", config([](sim::Config &c) { c.resendItem = 1; c.resendTimes = 3; }), true, 0,
       3, "", '1'},
      {"ten sends of one item at most", config([](sim::Config &c) { c.resendItem = 1; c.resendTimes = 50; }), true,
       -1, 1, kTransmitErrorText, '"'},
      {"stop from the organizer", config([](sim::Config &c) { c.stopAtItem = 1; }), false, -1, 1, kStopText, 'F'},
      {"abort from the organizer", config([](sim::Config &c) { c.abortAtItem = 0; }), false, -1, 0, kStopText, 'F'},
      {"no answer to an item in 60 seconds", config([](sim::Config &c) { c.silentAtItem = 2; }), false, -1, 2,
       kTransmitErrorText, 'F'},
      {"a silent organizer", config([](sim::Config &c) { c.answerCalls = false; }), true, -1, 0, kTransmitErrorText,
       '\n'},
      {"the second call is answered", config([](sim::Config &c) { c.answerOnCall = 7; }), false, 0, 3, "", '1'},
  };
  for (const Case &c : cases) {
    messages.clear();
    VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, c.config);
    int result;
    if (c.allData) {
      // Starts at a mode other than the telephone's, so that a run that sends nothing can be seen
      // to leave it alone.
      int last = kModeMemo;
      result = transmitAllData(&last);
      if (c.received == 0) {
        EXPECT_EQ(last, kModeMemo) << c.name << ": no mode was sent, the mode stays";
      }
    } else {
      // transmitModeItems works on the store the caller has open, while transmitAllData opens and
      // closes the data sets itself.
      ASSERT_GE(open(), 0);
      result = transmitModeItems(kModeTelephone);
      closeStore();
    }
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(peer.organizer.received.size(), c.received) << c.name;
    EXPECT_EQ(messages.empty() ? std::string() : messages.back(), c.message) << c.name;
    ASSERT_FALSE(peer.organizer.heard.empty()) << c.name;
    EXPECT_EQ(static_cast<char>(peer.organizer.heard.back()), c.lastHeard) << c.name;
  }
}

TEST_F(ExchangeTest, SilentOrganizerIsCalledFiveTimesTwice) {
  cards(kModeTelephone, {{"A|1", 0}});
  sim::Config config;
  config.answerCalls = false;
  VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, config);
  ASSERT_GE(open(), 0);
  // Read after the store is open, so the difference below covers the two connects alone.
  uint32_t start = clockTicks();
  EXPECT_EQ(transmitModeItems(kModeTelephone), -1);
  std::string calls;
  // Two connects of five calls each. The comparison is with everything heard, so it also shows
  // that giving up sends no stop character.
  for (int i = 0; i < 10; ++i) {
    calls += "\r\n";
  }
  EXPECT_EQ(heard(peer.organizer), calls);
  EXPECT_LT(clockTicks() - start, 60u) << "about 0.8 s per connect";
  closeStore();
}

TEST_F(ExchangeTest, EscStopsTheTransmit) {
  cards(kModeTelephone, {{"A|1", 0}, {"B|2", 0}});
  sim::Config config;
  config.silentAtItem = 1;
  VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, config);
  // B is never answered, so the transmit is waiting when the key arrives. It must come before the
  // 60 second limit on an answer, or the message would be the transmit error and not the stop.
  pressKeyAtTick(clockTicks() + 200, kEsc);
  ASSERT_GE(open(), 0);
  EXPECT_EQ(transmitModeItems(kModeTelephone), -1);
  EXPECT_EQ(messages.back(), kStopText);
  EXPECT_EQ(static_cast<char>(peer.organizer.heard.back()), '!');
  closeStore();
}

// A batch run has no cancel hook, or one that never polls the keyboard: the
// waits must still pump the host, or the driver sees no character and no
// tick and the exchange spins for ever.  The alarm turns such a spin into a
// failed run instead of a hung one.
int neverCancels() { return 0; }

TEST_F(ExchangeTest, ExchangesRunWithoutAPollingCancelHook) {
  cards(kModeTelephone, {{"A|1", 0}, {"B|2", 1}});
  // The cast gives both entries the same type; a braced list of a bare nullptr and a function
  // would not compile here.
  for (int (*hook)() : {static_cast<int (*)()>(nullptr), neverCancels}) {
    SCOPED_TRACE(hook == nullptr ? "no hook" : "a hook that does not poll");
    // Replaces the hook set by SetUp. endExchangeState clears it again in TearDown.
    exchangeReporting.cancelRequested = hook;
    // Counts real seconds, not virtual ones, so it goes off even when the virtual clock stands
    // still. The alarm(0) at the end of the pass cancels it; left running it would kill a later
    // test.
    alarm(60);
    {
      VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, sim::Config{});
      ASSERT_GE(open(), 0);
      EXPECT_EQ(transmitModeItems(kModeTelephone), 0);
      EXPECT_EQ(peer.organizer.received.size(), 2u);
      closeStore();
    }
    {
      // The connect call and its retries run on the timer tick.
      sim::Config config;
      config.answerCalls = false;
      VirtualOrganizer peer(kSerialCom1, sim::Role::Receiver, config);
      ASSERT_GE(open(), 0);
      EXPECT_EQ(transmitModeItems(kModeTelephone), -1);
      EXPECT_EQ(messages.back(), kTransmitErrorText);
      closeStore();
    }
    {
      sim::Config config;
      config.items = {sim::textItem(sim::kMemo, "NOTE")};
      VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
      frameState.currentMode = kModeMemo;
      EXPECT_EQ(runReceive(), 0);
      EXPECT_EQ(receiveState.itemsStored, 1);
    }
    alarm(0);
    // The receive has stored a memo, so its files go before the second hook gets its turn.
    std::filesystem::remove(root / "PQDTOOL.MEM");
    std::filesystem::remove(root / "PQDTOOL.MMK");
  }
}

// --- receive -------------------------------------------------------------------------

TEST_F(ExchangeTest, ReceiveItemsOfEveryModeIntoTheirFiles) {
  const uint8_t days[4] = {0x00, 0x00, 0x00, 0x81};  // days 1 and 8
  sim::Config config;
  config.items = {sim::textItem(sim::kTelephone, "SMITH\n555", true), sim::textItem(sim::kTelephone, "JONES\n444"),
                  sim::textItem(sim::kMemo, "NOTE \x15"),
                  sim::scheduleItem(2026, 12, 24, 930, -1, -1, "XMAS"),
                  sim::scheduleItem(2026, 12, 24, 800, 900, 745, "EARLY", true),
                  sim::calendarItem(2026, 12, days), sim::textItem(sim::kBusinessCard, "ACME\nBOB")};
  VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
  // Set to a mode other than that of the first or the last item, so the change to the last
  // header's mode shows.
  frameState.currentMode = kModeMemo;
  EXPECT_EQ(runReceive(), 0);
  EXPECT_EQ(frameState.receiveRequested, 0);
  EXPECT_EQ(frameState.currentMode, kModeBusinessCard) << "the mode of the last header";
  EXPECT_EQ(receiveState.itemsStored, 7);
  EXPECT_EQ(peer.organizer.stats.itemsSent, 7);

  using storetest::markFile;
  using storetest::records;
  EXPECT_EQ(get("PQDTOOL.TEL"), storetest::join({records({"SMITH|555", "JONES|444"}), storetest::endRecord()}));
  // The data file keeps the order of arrival and the mark file the sorted order: JONES is record 2
  // but comes first, and SMITH, record 1, carries the mark.
  EXPECT_EQ(get("PQDTOOL.TMK"), markFile({2, 1 | storetest::kMark}));
  // The organizer's character 0x15 is stored as 0xF7, so text is converted on the way in.
  EXPECT_EQ(get("PQDTOOL.MEM"), storetest::join({records({"NOTE \xF7"}), storetest::endRecord()}));
  EXPECT_EQ(get("PQDTOOL.BSI"), storetest::join({records({"ACME|BOB"}), storetest::endRecord()}));
  EXPECT_EQ(get("PQDTOOL.BMK"), markFile({1 | storetest::kHead}));
  EXPECT_EQ(get("PQDTOOL.SCH"), storetest::join({records({"XMAS", "EARLY"}), storetest::endRecord()}));
  Bytes keys = get("PQDTOOL.SMK");
  ASSERT_EQ(keys.size(), 30002u);
  // A count of 2, low byte first, then keys of 12 bytes in order of time. EARLY comes first: 126
  // is 2026 less 1900, then 12, 24, 08:00 to 09:00, the alarm 07:45, a flag byte, and record
  // number 2. XMAS has FF for the times it lacks.
  EXPECT_EQ(Bytes(keys.begin(), keys.begin() + 26),
            (Bytes{2, 0, 126, 12, 24, 8, 0, 9, 0, 7, 45, 1, 2, 0, 126, 12, 24, 9, 30, 0xFF, 0xFF, 0xFF, 0xFF, 0, 1, 0}));
  Bytes calendar = get("PQDTOOL.CAL");
  ASSERT_EQ(calendar.size(), 12u);
  // The month record is the year less 1900, the month and four bytes of days, lowest first: the
  // line sends 00 00 00 81 and the file holds 81 00 00 00.
  EXPECT_EQ(Bytes(calendar.begin(), calendar.begin() + 6), (Bytes{126, 12, 0x81, 0, 0, 0}));
}

TEST_F(ExchangeTest, ReceiveDropsWhatCannotBeStoredAndGoesOn) {
  const uint8_t days[4] = {0x00, 0x00, 0x00, 0x02};  // day 2
  sim::Config config;
  // CLASH starts at another time but has FIRST's alarm, 07:45 on the same day. With the impossible
  // date, the hour 24 and the month that already has highlights it makes the four drops. KEPT
  // comes last to show that the receive went on.
  config.items = {sim::scheduleItem(2026, 12, 24, 800, -1, 745, "FIRST"),
                  sim::scheduleItem(2026, 12, 24, 900, -1, 745, "CLASH"),
                  sim::scheduleItem(2026, 2, 30, 900, -1, -1, "NO SUCH DAY"),
                  sim::scheduleItem(2026, 12, 25, 2400, -1, -1, "NO SUCH HOUR"),
                  sim::calendarItem(2026, 12, days), sim::scheduleItem(2026, 12, 26, -1, -1, -1, "KEPT")};
  months({{2026, 12, 5}});
  VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
  frameState.currentMode = kModeSchedule;
  EXPECT_EQ(runReceive(), 0);
  EXPECT_EQ(receiveState.itemsDropped, 4);
  EXPECT_EQ(peer.organizer.stats.itemsSent, 6) << "dropped items are acknowledged too";
  EXPECT_EQ(get("PQDTOOL.SCH"), storetest::join({storetest::records({"FIRST", "KEPT"}), storetest::endRecord()}));
  Bytes calendar = get("PQDTOOL.CAL");
  EXPECT_EQ(Bytes(calendar.begin(), calendar.begin() + 6), (Bytes{126, 12, 0x08, 0, 0, 0}))
      << "a month with highlights stays as it is";
}

TEST_F(ExchangeTest, ReceiveEndings) {
  sim::Config base;
  base.items = {sim::textItem(sim::kTelephone, "A\n1"), sim::textItem(sim::kTelephone, "B\n2")};
  {
    // An organizer with nothing to send calls and sends the exchange end
    // before any mode header; the driver stops listening after it, so a
    // receive that took it for an unused record waited for ever.
    VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, sim::Config{});
    frameState.currentMode = kModeTelephone;
    alarm(60);
    EXPECT_EQ(runReceive(), 0);
    alarm(0);
    EXPECT_EQ(receiveState.itemsStored, 0);
    EXPECT_TRUE(messages.empty());
  }
  {
    // Esc while waiting for the call sends nothing.
    sim::Config silent = base;
    // With no call attempts the organizer stays quiet, so the receive is still waiting for a call
    // when Esc comes.
    silent.callAttempts = 0;
    VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, silent);
    pressKeyAtTick(clockTicks() + 100, kEsc);
    frameState.currentMode = kModeTelephone;
    EXPECT_EQ(runReceive(), -1);
    EXPECT_EQ(messages.back(), kStopText);
    EXPECT_TRUE(peer.organizer.heard.empty());
  }
  {
    // The organizer gives no exchange end: Esc ends it with the stop
    // character, keeping what was stored.
    sim::Config noEnd = base;
    noEnd.sendExchangeEnd = false;
    VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, noEnd);
    // Late enough for both items to be stored first; an earlier Esc would leave fewer records in
    // the file checked below.
    pressKeyAtTick(clockTicks() + 2000, kEsc);
    EXPECT_EQ(runReceive(), -1);
    EXPECT_EQ(static_cast<char>(peer.organizer.heard.back()), '!');
    EXPECT_EQ(get("PQDTOOL.TEL"),
              storetest::join({storetest::records({"A|1", "B|2"}), storetest::endRecord()}));
  }
}

TEST_F(ExchangeTest, ReceiveStopsAtADiskErrorAndKeepsWhatWasStored) {
  sim::Config config;
  config.items = {sim::textItem(sim::kTelephone, "A\n1"), sim::textItem(sim::kTelephone, "B\n2"),
                  sim::textItem(sim::kTelephone, "C\n3")};
  // The second item's first write (its new end record) is cut short.
  dosAddFault("PQDTOOL.TEL", kDosOpWrite, 3, kFaultShortWrite, false);
  VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
  pressKeyAtTick(clockTicks() + 300, kEsc);  // for the message box
  frameState.currentMode = kModeTelephone;
  EXPECT_EQ(runReceive(), -1);
  EXPECT_EQ(static_cast<char>(peer.organizer.heard.back()), '!');
  EXPECT_EQ(peer.organizer.stats.itemsSent, 1) << "only what was stored was acknowledged";
  // The fault has to go before the store is opened again, so that the check reads what is on the
  // disk. The half-written second item must not show up as an item.
  dosClearFaults();
  ASSERT_GE(open(), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"A|1"}));
  closeStore();
}

TEST_F(ExchangeTest, ReceiveIntoAFullScheduleStopsWithDataFull) {
  std::vector<storetest::Key> keys;
  std::vector<std::string> texts;
  // Fills the schedule to its limit by writing the two files directly: every key has the same date
  // and its own record number, counted from 1.
  for (int i = 0; i < kScheduleItemLimit; ++i) {
    keys.push_back({126, 1, 1, static_cast<uint16_t>(i + 1)});
    texts.push_back("X");
  }
  put("PQDTOOL.SCH", storetest::join({storetest::records(texts), storetest::endRecord()}));
  put("PQDTOOL.SMK", storetest::scheduleMark(keys));
  // Kept to show that a refused item leaves the data file byte for byte as it was.
  const Bytes before = get("PQDTOOL.SCH");
  sim::Config config;
  config.items = {sim::scheduleItem(2026, 2, 2, 900, -1, -1, "ONE TOO MANY")};
  VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
  pressKeyAtTick(clockTicks() + 300, kEsc);  // for "DATA FULL !!"
  frameState.currentMode = kModeSchedule;
  EXPECT_EQ(runReceive(), -1);
  EXPECT_EQ(lastErrorBoxShown, 6) << "DATA FULL !!";
  EXPECT_EQ(static_cast<char>(peer.organizer.heard.back()), '!');
  EXPECT_EQ(peer.organizer.stats.itemsSent, 0);
  EXPECT_TRUE(get("PQDTOOL.SCH") == before);
}

TEST_F(ExchangeTest, ReceiveInsideTheSecretAreaGoesToTheSecretFiles) {
  const uint8_t days[4] = {0, 0, 0, 1};
  sim::Config config;
  config.items = {sim::textItem(sim::kTelephone, "SMITH\n555"), sim::calendarItem(2026, 12, days)};
  // The switch and the key must be set before the receive, which chooses the files and scrambles
  // their contents by them.
  setSecretSwitch(1);
  setScrambleKey(0x5D);
  VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
  frameState.currentMode = kModeTelephone;
  EXPECT_EQ(runReceive(), 0);
  setSecretSwitch(0);
  EXPECT_FALSE(exists("PQDTOOL.TEL"));
  // The whole file is scrambled, its end record included, and that end record is itself made for
  // the key.
  EXPECT_EQ(get("PQD@SEC.TEL"),
            storetest::scrambled(storetest::join({storetest::records({"SMITH|555"}), storetest::endRecord(0x5D)}),
                                 0x5D));
  EXPECT_TRUE(exists("PQDTOOL.CAL")) << "one calendar serves both areas";
}

TEST_F(ExchangeTest, RoundTripGivesTheSameFiles) {
  // Items in the order their files keep them, so that receiving them back
  // in that order gives the same records.
  cards(kModeTelephone, {{"ADAMS|1", 0}, {"BAKER|2", 1}, {"CLARK|3~X|\xA0\xF7", 0}});
  cards(kModeBusinessCard, {{"ACME|ANN", 0}, {"ACME|BOB", 1}, {"ZETA|CY", 0}});
  // 384 characters fill an item to its limit, so this one has no room for an end byte.
  cards(kModeMemo, {{std::string(384, 'M'), 0}, {"SHORT", 1}});
  schedule({when(2026, 1, 2, 8, 0, 9, 30, 7, 0, 1), when(2026, 1, 2, 10, 0), when(2027, 5, 6)}, {"A", "B", "C|D"});
  months({{2026, 1, 1, 31}, {2026, 2, 14}});
  std::vector<std::pair<std::string, Bytes>> before;
  snapshot(&before);

  VirtualOrganizer receiver(kSerialCom1, sim::Role::Receiver, sim::Config{});
  int last = 0;
  ASSERT_EQ(transmitAllData(&last), 0);
  // Copied out of the receiving simulator to be sent back by the next one. Thirteen is 3 telephone
  // items, 3 cards, 2 memos, 3 schedule items and 2 months.
  std::vector<sim::Item> items = receiver.organizer.received;
  ASSERT_EQ(items.size(), 13u);

  // Without this the receive would add to the old files and the items would be there twice.
  for (const auto &file : before) {
    std::filesystem::remove(root / file.first);
  }
  sim::Config config;
  config.items = items;
  VirtualOrganizer sender(kSerialCom1, sim::Role::Sender, config);
  frameState.currentMode = kModeTelephone;
  ASSERT_EQ(runReceive(), 0);
  std::vector<std::pair<std::string, Bytes>> after;
  snapshot(&after);
  // Must hold before the loop, which indexes both lists by the same number.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].first, before[i].first);
    EXPECT_TRUE(after[i].second == before[i].second) << before[i].first;
  }
}

// Noise (flipped bits, dropped and garbled characters, line errors) makes
// the organizer send items again, so an item may be stored twice: the
// exchange has no way to tell a resent item from a new one.  None may be
// stored other than it was sent.
TEST_F(ExchangeTest, NoisyLineStoresNoCorruptedItem) {
  std::vector<sim::Item> items;
  std::vector<std::string> memos;
  std::vector<std::string> schedules;
  for (int i = 0; i < 40; ++i) {
    std::string name = "NAME " + std::to_string(1000 + i);
    std::string body(40 + i, static_cast<char>('a' + i % 26));
    items.push_back(sim::textItem(sim::kMemo, name + "\n" + body));
    memos.push_back(name + "|" + body);
    items.push_back(sim::scheduleItem(2026, 1, 1 + i % 28, 800 + i, 900 + i, i % 2 == 0 ? 700 + i : -1,
                                      "ITEM " + std::to_string(i)));
    char key[64];
    // Has to match the format used on the stored keys below, character for character. Item 0 gives
    // "1 08:00 09:00 700 ITEM 0" and item 1, without an alarm, "2 08:01 09:01 - ITEM 1".
    std::snprintf(key, sizeof key, "%d 08:%02d 09:%02d %s ITEM %d", 1 + i % 28, i, i,
                  i % 2 == 0 ? std::to_string(700 + i).c_str() : "-", i);
    schedules.push_back(key);
  }
  int stored = 0;
  // Three rates with five seeds make fifteen runs, each starting without memo or schedule files.
  for (double rate : {0.001, 0.005, 0.01}) {
    for (uint32_t seed = 1; seed <= 5; ++seed) {
      for (const char *name : {"PQDTOOL.MEM", "PQDTOOL.MMK", "PQDTOOL.SCH", "PQDTOOL.SMK"}) {
        std::filesystem::remove(root / name);
      }
      sim::Config config;
      config.items = items;
      config.noiseRate = rate;
      config.seed = seed;
      VirtualOrganizer peer(kSerialCom1, sim::Role::Sender, config);
      frameState.currentMode = kModeMemo;
      // An exchange end lost to the noise leaves the receive waiting for Esc.
      pressKeyAtTick(clockTicks() + 20000, kEsc);
      // The result is not checked, since under noise the receive may end by itself or by Esc. What
      // counts is what it stored.
      runReceive();
      // An Esc that was not needed must not be left to stop the next run.
      resetKeyboard();
      ASSERT_GE(open(kStoreCards, "PQDTOOL.MEM", "PQDTOOL.MMK"), 0);
      for (const std::string &shownText : shown()) {
        // Looks for membership and not for equal lists, because items may be missing or stored
        // twice.
        EXPECT_NE(std::find(memos.begin(), memos.end(), shownText), memos.end()) << rate << ": " << shownText;
        ++stored;
      }
      closeStore();
      ASSERT_EQ(openScheduleStore(), 0);
      for (int p = 0; p < itemStore.itemCount; ++p) {
        ScheduleKey k = scheduleKeyAt(p);
        uint8_t r[kItemSize];
        ASSERT_EQ(readItem(r, keyRecordNumber(k) - 1, kItemSize), 0);
        char key[64];
        // The record's text need not end in a NUL, so its length is passed to the format. The
        // alarm is put back into one number, 7 and 5 giving 705, as in the list of what was sent.
        std::snprintf(key, sizeof key, "%d %02d:%02d %02d:%02d %s %.*s", k.day, k.startHour, k.startMinute, k.endHour,
                      k.endMinute,
                      k.alarmHour == kNoTime ? "-" : std::to_string(k.alarmHour * 100 + k.alarmMinute).c_str(),
                      textLength(r, 0), reinterpret_cast<char *>(r));
        EXPECT_NE(std::find(schedules.begin(), schedules.end(), key), schedules.end()) << rate << ": " << key;
        ++stored;
      }
      closeScheduleStore();
    }
  }
  // The checks above run once per stored item, so without this the test would pass if nothing had
  // been stored.
  EXPECT_GT(stored, 0);
}

}  // namespace
