// Schedule items on a real data set: the order of the keys, the alarm rule,
// insert, update and delete with the files they leave byte for byte, the
// delete of unmarked items up to a date, the limit, and the time search.
#include "store/file_names.h"
#include "schedule/schedule_items.h"
#include "schedule/schedule_search.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

// A key as the mark file holds it, written out from the file layout.
struct FullKey {
  // One byte a field, the year counted from 1900 (95 is 1995, 126 is 2026). The record number
  // counts from 1.
  uint8_t year, month, day, sh, sm, eh, em, ah, am, mark;
  uint16_t record;
};
// The byte of a time or alarm that is not set, where ScheduleTimes has -1.
constexpr uint8_t N = 0xFF;

// Builds a whole mark file: the count, then the keys, then zeros. The size is fixed at 2 + 12 *
// 2500 = 30002 bytes, whatever the number of keys. A count of -1 stands for the number of keys
// given; another value goes into the header as it is.
Bytes scheduleMarkFull(const std::vector<FullKey> &keys, int count = -1) {
  Bytes out(30002, 0);
  int n = count >= 0 ? count : static_cast<int>(keys.size());
  out[0] = static_cast<uint8_t>(n & 0xFF);
  out[1] = static_cast<uint8_t>(n >> 8);
  for (size_t i = 0; i < keys.size(); ++i) {
    const FullKey &k = keys[i];
    // Bytes are placed one by one, so the expected file depends neither on the struct's padding
    // nor on the byte order of the host. Record 2499 (0x09C3) becomes C3 09.
    const uint8_t bytes[12] = {k.year, k.month, k.day, k.sh, k.sm, k.eh, k.em, k.ah, k.am, k.mark,
                               static_cast<uint8_t>(k.record & 0xFF), static_cast<uint8_t>(k.record >> 8)};
    std::memcpy(out.data() + 2 + 12 * i, bytes, 12);
  }
  return out;
}

// Limits a comparison to the live part of a file, as the bytes after it are not part of what a
// test promises. There must be at least n bytes.
Bytes front(const Bytes &bytes, size_t n) { return Bytes(bytes.begin(), bytes.begin() + static_cast<long>(n)); }

ScheduleTimes times(int sh, int sm, int eh = -1, int em = -1) {
  ScheduleTimes t;
  t.startHour = static_cast<int16_t>(sh);
  t.startMinute = static_cast<int16_t>(sm);
  t.endHour = static_cast<int16_t>(eh);
  t.endMinute = static_cast<int16_t>(em);
  return t;
}

// Giving an alarm hour also turns the alarm switch on; a test that wants a time with the switch
// off has to clear it afterwards. The record and key index are left for change to fill in.
ScheduleItem item(Date date, ScheduleTimes t = {}, int alarmHour = -1, int alarmMinute = -1, int mark = 0) {
  ScheduleItem it;
  it.date = date;
  it.times = t;
  it.alarmHour = static_cast<int16_t>(alarmHour);
  it.alarmMinute = static_cast<int16_t>(alarmMinute);
  it.alarmSwitch = alarmHour >= 0 ? 1 : 0;
  it.mark = static_cast<int16_t>(mark);
  return it;
}

class ScheduleItemsTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    resetDataSetNames();
  }

  // ASSERT_EQ leaves only this helper when it fails, not the test that called it.
  void openSchedule() { ASSERT_EQ(openScheduleStore(), 0); }

  // Returns the result of the insert unchanged: 0 when stored, -1 when it failed, -2 when the
  // alarm time is already taken on that date. The position, if asked for, is the place in key
  // order and not the record number.
  int store(const std::string &readable, const ScheduleItem &values, int *position = nullptr) {
    ItemBuffer b = buffer(readable);
    LineLengths lines{};
    return insertScheduleItem(&b, &lines, values, position);
  }

  // Takes the record from the key it is about to change, so record and key index always agree
  // here. A test of a stale pair must call updateScheduleItem itself. The values come by copy
  // because both fields are overwritten.
  int change(int keyIndex, const std::string &readable, ScheduleItem values, int *position = nullptr) {
    ScheduleKey key = scheduleKeyAt(keyIndex);
    values.record = static_cast<int16_t>(keyRecordNumber(key) - 1);
    values.keyIndex = static_cast<int16_t>(keyIndex);
    ItemBuffer b = buffer(readable);
    LineLengths lines{};
    return updateScheduleItem(&b, &lines, values, position);
  }
};

// The sign is the reverse of strcmp: 1 means the second argument comes later, -1 that it comes
// earlier. An end before its start lies on the next day, so 22:00 to 02:00 sorts after 22:00 to
// 23:59.
TEST(ScheduleOrder, CompareTimesOrdersByStartThenEnd) {
  struct Case {
    const char *what;
    ScheduleTimes a, b;
    int expected;
  } cases[] = {
      {"no times at all are equal", {}, {}, 0},
      {"an untimed item comes first", {}, times(0, 0), 1},
      {"a later start", times(9, 0), times(9, 1), 1},
      {"an earlier start", times(9, 1), times(9, 0), -1},
      {"equal starts without ends are equal", times(9, 0), times(9, 0), 0},
      {"without end before with end", times(9, 0), times(9, 0, 10, 0), 1},
      {"with end after without end", times(9, 0, 10, 0), times(9, 0), -1},
      {"a later end", times(9, 0, 10, 0), times(9, 0, 10, 30), 1},
      {"past midnight ends at the day's end", times(22, 0, 23, 59), times(22, 0, 2, 0), 1},
      {"past midnight after any end that day", times(22, 0, 2, 0), times(22, 0, 23, 59), -1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(compareTimes(c.a, c.b), c.expected) << c.what;
  }
}

// The two kinds differ in what counts as a match. kScheduleSearch wants the same start, and the
// same end if the key has one; kScheduleRandomSearch is content with spans that touch, so 8:00 to
// 9:00 meets 9:00 to 10:00. A span past midnight runs on: with 02:00 read as 26:00, 23:00 lies
// inside 22:00 to 02:00.
TEST(ScheduleOrder, MatchTimeKeyFollowsTheSearchKinds) {
  // Date and record are the same for all entries, so only the times can decide a case.
  auto entry = [](ScheduleTimes t) {
    ScheduleItem it;
    it.date = Date{1995, 5, 1};
    it.times = t;
    return makeScheduleKey(it, 1);
  };
  struct Case {
    const char *what;
    int kind;
    ScheduleTimes key, item;
    int expected;
  } cases[] = {
      {"span around the key start", kScheduleRandomSearch, times(10, 0), times(9, 0, 11, 0), 1},
      {"search wants the same start", kScheduleSearch, times(10, 0), times(9, 0, 11, 0), 0},
      {"search start only matches any end", kScheduleSearch, times(10, 0), times(10, 0, 12, 0), 1},
      {"search with end needs that end", kScheduleSearch, times(10, 0, 11, 0), times(10, 0), 0},
      {"search with the same span", kScheduleSearch, times(10, 0, 11, 0), times(10, 0, 11, 0), 1},
      {"an untimed item never matches", kScheduleRandomSearch, times(10, 0), {}, 0},
      {"item starts inside the key span", kScheduleRandomSearch, times(9, 0, 12, 0), times(11, 0), 1},
      {"key end meets the item start", kScheduleRandomSearch, times(8, 0, 9, 0), times(9, 0, 10, 0), 1},
      {"spans apart", kScheduleRandomSearch, times(8, 0, 9, 0), times(9, 30, 10, 0), 0},
      {"past midnight counts on the next day", kScheduleRandomSearch, times(23, 0), times(22, 0, 2, 0), 1},
      {"key past midnight", kScheduleRandomSearch, times(23, 0, 1, 0), times(23, 30), 1},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(matchTimeKey(c.kind, c.key, entry(c.item)), c.expected) << c.what;
  }
}

TEST_F(ScheduleItemsTest, ItemsLandInDateAndTimeOrderAndTheFilesSayTheSame) {
  openSchedule();
  const Date may1{1995, 5, 1};
  const Date may2{1995, 5, 2};
  int at = -1;
  // The items go in out of order on purpose. Records are numbered by insertion, LATE 1 to DAY
  // BEFORE 6, while the keys end up by date and time, so neither order can pass for the other.
  ASSERT_EQ(store("LATE", item(may2, times(22, 0, 2, 0))), 0);
  ASSERT_EQ(store("NINE TO TEN", item(may2, times(9, 0, 10, 0))), 0);
  ASSERT_EQ(store("NINE", item(may2, times(9, 0)), &at), 0);
  EXPECT_EQ(at, 0) << "without end before the one with an end";
  ASSERT_EQ(store("NINE AGAIN", item(may2, times(9, 0)), &at), 0);
  EXPECT_EQ(at, 1) << "equal keys: the newer after the older";
  ASSERT_EQ(store("ALL DAY~|", item(may2), &at), 0);
  EXPECT_EQ(at, 0) << "untimed first on its day";
  ASSERT_EQ(store("DAY BEFORE", item(may1, times(23, 0), 8, 45, 1), &at), 0);
  EXPECT_EQ(at, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"DAY BEFORE", "ALL DAY", "NINE", "NINE AGAIN", "NINE TO TEN", "LATE"}));

  // The data file keeps the order of insertion; only the mark file is sorted.
  EXPECT_EQ(get("PQDTOOL.SCH"),
            join({records({"LATE", "NINE TO TEN", "NINE", "NINE AGAIN", "ALL DAY", "DAY BEFORE"}), endRecord()}));
  // The last number in each row is the record: the first key, DAY BEFORE, names record 6 because
  // it was stored last. The comparison covers the count and six keys, 74 bytes.
  EXPECT_EQ(front(get("PQDTOOL.SMK"), 2 + 6 * 12), front(scheduleMarkFull({
                                                             {95, 5, 1, 23, 0, N, N, 8, 45, 1, 6},
                                                             {95, 5, 2, N, N, N, N, N, N, 0, 5},
                                                             {95, 5, 2, 9, 0, N, N, N, N, 0, 3},
                                                             {95, 5, 2, 9, 0, N, N, N, N, 0, 4},
                                                             {95, 5, 2, 9, 0, 10, 0, N, N, 0, 2},
                                                             {95, 5, 2, 22, 0, 2, 0, N, N, 0, 1},
                                                         }),
                                                         2 + 6 * 12));
  EXPECT_EQ(get("PQDTOOL.SMK").size(), 30002u);

  int first = -1;
  // Five of the six items are on 2 May, and the first of them follows the single item of 1 May. A
  // date without items gives 0.
  EXPECT_EQ(findDateRange(may2, &first), 5);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(findDateRange(Date{1995, 4, 30}, &first), 0);
  // Unlike findDateRange this needs no item on the date itself: it gives the first position on or
  // after the date, and -1 when every item is earlier.
  EXPECT_EQ(lowerBoundDate(Date{1995, 4, 30}), 0);
  EXPECT_EQ(lowerBoundDate(may2), 1);
  EXPECT_EQ(lowerBoundDate(Date{1995, 5, 3}), -1);

  // Saved, closed and opened again, the same.
  ASSERT_EQ(saveScheduleStore(), 0);
  // Closing first makes the second opening read the files, so the checks below see what was saved
  // and not what was still in memory.
  closeScheduleStore();
  openSchedule();
  EXPECT_EQ(itemStore.repaired, 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"DAY BEFORE", "ALL DAY", "NINE", "NINE AGAIN", "NINE TO TEN", "LATE"}));
  EXPECT_EQ(scheduleKeyAt(0).alarmHour, 8);
}

TEST_F(ScheduleItemsTest, AnAlarmTimeIsTakenOncePerDateWhateverTheOrder) {
  openSchedule();
  const Date may1{1995, 5, 1};
  ASSERT_EQ(store("EARLY", item(may1, times(7, 0))), 0);
  ASSERT_EQ(store("LATER", item(may1, times(18, 0), 8, 45)), 0);
  // Both files are kept as they are now, because a refused insert must not change a single byte of
  // them.
  const Bytes data = get("PQDTOOL.SCH");
  const Bytes mark = get("PQDTOOL.SMK");
  // The new item sorts before the entry that holds 08:45: a walk that stops
  // at the item's place never sees it, but the rule does.
  EXPECT_EQ(store("MORNING", item(may1, times(8, 0), 8, 45)), -2);
  EXPECT_EQ(itemStore.itemCount, 2);
  EXPECT_EQ(get("PQDTOOL.SCH"), data);
  EXPECT_EQ(get("PQDTOOL.SMK"), mark);
  // Another date, or the same time without the switch, is fine.
  EXPECT_EQ(store("NEXT DAY", item(Date{1995, 5, 2}, times(8, 0), 8, 45)), 0);
  // The item helper has just turned the switch on for this alarm time, so it is cleared by hand.
  // With it off, 08:45 is not claimed.
  ScheduleItem off = item(may1, times(8, 0), 8, 45);
  off.alarmSwitch = 0;
  EXPECT_EQ(store("NO ALARM", off), 0);
  // Its own entry does not clash with an edit; another item taking the
  // time does.
  int later = 2;  // EARLY, NO ALARM, LATER on 1 May
  ASSERT_EQ(shown()[later], "LATER");
  // The entry being edited still holds 08:45, so the clash check has to leave it out. From 18:00
  // to 19:00 it stays the last item of 1 May, at position 2.
  EXPECT_EQ(change(later, "LATER", item(may1, times(19, 0), 8, 45)), 0);
  EXPECT_EQ(change(0, "EARLY", item(may1, times(7, 0), 8, 45)), -2);
  // The last argument is the key position to leave out, -1 for none. LATER at position 2 is the
  // only holder of 08:45 on 1 May, so leaving it out finds nothing.
  EXPECT_EQ(findAlarmClash(may1, 8, 45, -1), 2);
  EXPECT_EQ(findAlarmClash(may1, 8, 45, 2), -1);
  // No alarm time at all is never a clash, although EARLY has none either.
  EXPECT_EQ(findAlarmClash(may1, -1, -1, -1), -1);
}

TEST_F(ScheduleItemsTest, AnUpdateMovesTheKeyAndKeepsTheRecord) {
  openSchedule();
  ASSERT_EQ(store("A", item(Date{1995, 5, 1}, times(9, 0))), 0);
  ASSERT_EQ(store("B", item(Date{1995, 5, 2}, times(9, 0))), 0);
  ASSERT_EQ(store("C", item(Date{1995, 5, 3}, times(9, 0))), 0);
  int at = -1;
  // A moves to 4 May with a new text and mark: record 1 keeps it.
  ASSERT_EQ(change(0, "A MOVED|~", item(Date{1995, 5, 4}, times(10, 0, 11, 0), -1, -1, 1), &at), 0);
  EXPECT_EQ(at, 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"B", "C", "A MOVED"}));
  // The new text stands in the first slot, where A was: an update changes the key order but not
  // the order of the records.
  EXPECT_EQ(front(get("PQDTOOL.SCH"), 4 * 384), join({records({"A MOVED", "B", "C"}), endRecord()}));
  // 38 bytes are the count and three keys. The moved key still names record 1, and its mark is now
  // set.
  EXPECT_EQ(front(get("PQDTOOL.SMK"), 38), front(scheduleMarkFull({
                                                     {95, 5, 2, 9, 0, N, N, N, N, 0, 2},
                                                     {95, 5, 3, 9, 0, N, N, N, N, 0, 3},
                                                     {95, 5, 4, 10, 0, 11, 0, N, N, 1, 1},
                                                 }),
                                                 38));
  // A stale key index is refused.
  ScheduleItem stale = item(Date{1995, 5, 1});
  // Index 0 means record 1, but after the move the key at position 0 is B, which names record 2.
  // Going ahead would put B's key on A's text.
  stale.record = 0;
  stale.keyIndex = 0;  // names record 2
  ItemBuffer b = buffer("X");
  LineLengths lines{};
  EXPECT_EQ(updateScheduleItem(&b, &lines, stale), -1);
}

TEST_F(ScheduleItemsTest, AFailedWriteStoresNothing) {
  openSchedule();
  ASSERT_EQ(store("A", item(Date{1995, 5, 1})), 0);
  ASSERT_EQ(store("B", item(Date{1995, 5, 2})), 0);
  // The state that has to be found again after every failed case. The cases run one after another
  // on the same store, so a change left by one would also show in the next.
  const Bytes data = get("PQDTOOL.SCH");
  const Bytes mark = get("PQDTOOL.SMK");
  struct Case {
    const char *what;
    // A fault names the file, the operation, which call of it fails and how. An update writes the
    // data file twice, first the spare record and then its own, so write 2 strikes after the mark
    // file step has had its turn.
    const char *faults;
    bool update;
  } cases[] = {
      {"insert: record", "PQDTOOL.SCH:write:1:full", false},
      {"insert: mark file", "PQDTOOL.SMK:write:1:full", false},
      {"update: spare record", "PQDTOOL.SCH:write:1:full", true},
      {"update: mark file", "PQDTOOL.SMK:write:1:full", true},
      {"update: own record", "PQDTOOL.SCH:write:2:full", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(dosAddFaults(c.faults), 0);
    // Both changes would alter the key order if any of them stuck: NEW would stand between A and
    // B, and A moved to 9 May would go behind B.
    int result = c.update ? change(0, "CHANGED", item(Date{1995, 5, 9})) : store("NEW", item(Date{1995, 5, 1}));
    // Lifted before the checks, so that a fault which did not strike cannot reach into the next
    // case.
    dosClearFaults();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
    // 26 bytes hold the count and both keys, and three records the two items and the end record.
    // These are the parts that make up the data set; a spare record behind them may differ.
    EXPECT_EQ(front(get("PQDTOOL.SMK"), 26), front(mark, 26));
    EXPECT_EQ(front(get("PQDTOOL.SCH"), 3 * 384), front(data, 3 * 384));
  }
  takeBoxes();
  // Opening again shows that the files are whole too, not only the keys in memory.
  closeScheduleStore();
  openSchedule();
  EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
}

TEST_F(ScheduleItemsTest, DeleteKeepsTheDataFileDense) {
  openSchedule();
  ASSERT_EQ(store("A", item(Date{1995, 5, 3})), 0);
  ASSERT_EQ(store("B", item(Date{1995, 5, 1})), 0);
  ASSERT_EQ(store("C", item(Date{1995, 5, 2})), 0);
  // Keys: B(2) C(3) A(1).  Deleting A moves record 3 (C) into slot 1.
  ASSERT_EQ(deleteScheduleItem(2), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"B", "C"}));
  // C's key has to follow its record from slot 3 to slot 1. If it still said 3, it would name a
  // slot beyond the shortened file's last item.
  EXPECT_EQ(keyRecordNumber(scheduleKeyAt(1)), 1);
  // The end record moves up with the last item: with two items left it is the third record.
  EXPECT_EQ(front(get("PQDTOOL.SCH"), 3 * 384), join({records({"C", "B"}), endRecord()}));
  // Deleting the item of the last record moves nothing.
  ASSERT_EQ(deleteScheduleItem(0), 0);
  EXPECT_EQ(front(get("PQDTOOL.SCH"), 2 * 384), join({records({"C"}), endRecord()}));
  // One key is left, 14 bytes with the count. It is C at position 0 now, still naming record 1.
  EXPECT_EQ(front(get("PQDTOOL.SMK"), 14), front(scheduleMarkFull({{95, 5, 2, N, N, N, N, N, N, 0, 1}}), 14));
}

TEST_F(ScheduleItemsTest, UnmarkedDeleteUpToADateKeepsMarkedAndLaterItems) {
  openSchedule();
  ASSERT_EQ(store("OLD", item(Date{1999, 6, 1})), 0);
  ASSERT_EQ(store("OLD MARKED", item(Date{1999, 7, 1}, {}, -1, -1, 1)), 0);
  // The last minute of the limit day: the date alone decides, so this item goes too, while NEW one
  // day later stays. The dates lie around 2000 to show that the order holds across the change of
  // century.
  ASSERT_EQ(store("LAST DAY", item(Date{1999, 12, 31}, times(23, 59))), 0);
  ASSERT_EQ(store("NEW", item(Date{2000, 1, 1})), 0);
  ASSERT_EQ(store("NEW MARKED", item(Date{2000, 2, 1}, {}, -1, -1, 1)), 0);
  ASSERT_EQ(deleteUnmarkedScheduleItems(Date{1999, 12, 31}), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"OLD MARKED", "NEW", "NEW MARKED"}));
  // Compacted: the kept items in slots 1 to 3, then the end record.
  const Bytes data = get("PQDTOOL.SCH");
  ASSERT_GE(data.size(), 4u * 384);
  EXPECT_EQ(Bytes(data.begin() + 3 * 384, data.begin() + 4 * 384), endRecord());
  for (int p = 0; p < itemStore.itemCount; ++p) {
    // Three items are left, so no key may still name one of the slots 4 and 5 that were in use
    // before.
    EXPECT_LE(keyRecordNumber(scheduleKeyAt(p)), 3);
  }
  EXPECT_EQ(itemStore.modifiedCount, 0);
  // Everything up to the last day goes when nothing is marked.
  ASSERT_EQ(deleteUnmarkedScheduleItems(Date{2099, 12, 31}), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"OLD MARKED", "NEW MARKED"}));
}

TEST_F(ScheduleItemsTest, The2501stItemIsDataFull) {
  // The files are written directly, one item short of the limit, instead of making 2499 inserts.
  std::vector<FullKey> keys;
  Bytes data;
  for (int i = 0; i < 2499; ++i) {
    Bytes r = record("S" + std::to_string(i));
    data.insert(data.end(), r.begin(), r.end());
    // Each key carries its own record number, so the keys can be sorted without touching the data.
    // For i = 30 this gives 3 July and record 31.
    keys.push_back({126, static_cast<uint8_t>(1 + i % 12), static_cast<uint8_t>(1 + i % 28), N, N, N, N, N, N, 0,
                    static_cast<uint16_t>(i + 1)});
  }
  std::sort(keys.begin(), keys.end(), [](const FullKey &a, const FullKey &b) {
    // Days end at 28, so 31 a month keeps the months apart. The year is the same for all keys and
    // can be left out.
    return a.month * 31 + a.day < b.month * 31 + b.day;
  });
  Bytes end = endRecord();
  data.insert(data.end(), end.begin(), end.end());
  put("PQDTOOL.SCH", data);
  put("PQDTOOL.SMK", scheduleMarkFull(keys));
  openSchedule();
  ASSERT_EQ(itemStore.itemCount, 2499);
  // Fills the last place: 2500 keys of 12 bytes and the count take up the whole 30002 bytes of the
  // mark file.
  EXPECT_EQ(store("LAST ONE", item(Date{2026, 12, 31})), 0);
  EXPECT_EQ(itemStore.itemCount, 2500);
  // Clears the count, so that the one box expected below can only come from the refused insert.
  takeBoxes();
  const Bytes mark = get("PQDTOOL.SMK");
  EXPECT_EQ(store("ONE TOO MANY", item(Date{2026, 12, 31})), -1);
  EXPECT_EQ(lastErrorBoxShown, 6);
  EXPECT_EQ(takeBoxes(), 1);
  EXPECT_EQ(itemStore.itemCount, 2500);
  // The full mark file is compared here, since a refused insert has no right to any of its bytes.
  EXPECT_EQ(get("PQDTOOL.SMK"), mark);
}

// --- The search over the schedule ------------------------------------------

class ScheduleSearchTest : public ScheduleItemsTest {
 protected:
  void SetUp() override {
    ScheduleItemsTest::SetUp();
    openSchedule();
    // Key order: 30 April, 1 May (today) twice, 2 May, 3 May twice.
    ASSERT_EQ(store("LUNCH BOB", item(Date{1995, 4, 30}, times(12, 0, 13, 0))), 0);
    ASSERT_EQ(store("PAY DAY", item(Date{1995, 5, 1})), 0);
    ASSERT_EQ(store("MEET BOB|ROOM 4", item(Date{1995, 5, 1}, times(9, 0, 11, 0))), 0);
    ASSERT_EQ(store("LUNCH ANN", item(Date{1995, 5, 2}, times(12, 0))), 0);
    ASSERT_EQ(store("CALL BOB", item(Date{1995, 5, 3}, times(10, 0))), 0);
    ASSERT_EQ(store("LUNCH BOB", item(Date{1995, 5, 3}, times(12, 0, 13, 0))), 0);
    // Positions are 0 LUNCH BOB, 1 PAY DAY, 2 MEET BOB, 3 LUNCH ANN, 4 CALL BOB and 5 LUNCH BOB;
    // the tests below count on them. PAY DAY is untimed and therefore first on 1 May, which makes
    // today 1.
    today = lowerBoundDate(Date{1995, 5, 1});
    ASSERT_EQ(today, 1);
  }

  // Empty times make this a search for text.
  ScheduleSearchKey textKey(int kind, const std::string &readable) {
    ScheduleSearchKey key;
    std::string t = text(readable);
    setScheduleSearchKey(&key, kind, reinterpret_cast<const uint8_t *>(t.data()), static_cast<int>(t.size()),
                         ScheduleTimes{});
    return key;
  }
  // The text is there to be passed over: no item contains it, so a hit shows that a given time
  // takes its place.
  ScheduleSearchKey timeKey(int kind, ScheduleTimes t) {
    ScheduleSearchKey key;
    setScheduleSearchKey(&key, kind, reinterpret_cast<const uint8_t *>("IGNORED"), 7, t);
    return key;
  }

  // The position of the first item of the current day, not a date.
  int today = 0;
};

TEST_F(ScheduleSearchTest, TheFirstHitIsFromTodayOnElseBeforeIt) {
  struct Case {
    const char *what;
    ScheduleSearchKey key;
    // The expected key position, -1 for no hit.
    int first;
  } cases[] = {
      {"text at a field start, from today on", textKey(kScheduleSearch, "LUNCH"), 3},
      {"a word anywhere", textKey(kScheduleRandomSearch, "BOB"), 2},
      {"a field start in a later field", textKey(kScheduleSearch, "ROOM"), 2},
      {"not at a field start", textKey(kScheduleSearch, "BOB"), -1},
      {"two terms in two fields", textKey(kScheduleRandomSearch, "BOB\x8D" "4"), 2},
      {"only before today: back from yesterday", textKey(kScheduleSearch, "LUNCH BOB"), 5},
      {"the same start", timeKey(kScheduleSearch, times(12, 0)), 3},
      {"the same span", timeKey(kScheduleSearch, times(12, 0, 13, 0)), 5},
      {"a span around the key", timeKey(kScheduleRandomSearch, times(10, 0)), 2},
      {"nothing at that time", timeKey(kScheduleSearch, times(8, 0)), -1},
  };
  // LUNCH from position 1 on meets LUNCH ANN at 3, not the LUNCH BOB at 0. A start of 12:00 also
  // stops at 3, but with the end 13:00 it goes on to 5, as LUNCH ANN has no end. BOB never begins
  // a field, so only the random search finds it.
  for (const Case &c : cases) {
    EXPECT_EQ(firstScheduleHit(c.key, today), c.first) << c.what;
  }
  // With no match from today on the search goes back before it.
  ScheduleSearchKey key = textKey(kScheduleSearch, "LUNCH BOB");
  // The starting position itself is tested first, so a walk from 0 can answer 0.
  EXPECT_EQ(findScheduleHit(key, 0, kSearchForward), 0);
  // With six entries position 6 is past the end: nothing lies ahead, and the walk back starts at
  // 5.
  EXPECT_EQ(firstScheduleHit(key, 6), 5) << "today after the last entry";
  EXPECT_EQ(firstScheduleHit(textKey(kScheduleSearch, "PAY"), 6), 1);
}

TEST_F(ScheduleSearchTest, TheHitsOfOneDateAreListedTogether) {
  int16_t hits[8] = {};
  ScheduleSearchKey bob = textKey(kScheduleRandomSearch, "BOB");
  // Starts at the given position and takes the hits of that position's date: CALL BOB at 4 and
  // LUNCH BOB at 5, both on 3 May.
  EXPECT_EQ(collectDateHits(bob, 4, hits, 8), 2);
  EXPECT_EQ(hits[0], 4);
  EXPECT_EQ(hits[1], 5);
  EXPECT_EQ(collectDateHits(bob, 4, hits, 1), 1) << "no more than asked";
  EXPECT_EQ(collectDateHits(bob, 2, hits, 8), 1) << "1 May holds one, 2 May is another date";
  // Position 3 is LUNCH ANN and no hit, so the two directions part from there, to 4 and to 2.
  EXPECT_EQ(findScheduleHit(bob, 3, kSearchForward), 4) << "the next hit in key order";
  EXPECT_EQ(findScheduleHit(bob, 3, kSearchBackward), 2) << "the previous one";
}

TEST_F(ScheduleSearchTest, AnUnreadableRecordStopsTheWalkWithOneMessage) {
  // A fresh load holds every record in memory; a record whose write failed
  // is held no more and comes from the disk, where every read fails.
  ASSERT_EQ(saveScheduleStore(), 0);
  closeScheduleStore();
  openSchedule();
  uint8_t record[kItemSize];
  const int recordIndex = recordNumber(today) - 1;
  ASSERT_EQ(readItem(record, recordIndex, kItemSize), 0);
  ASSERT_EQ(dosAddFaults("PQDTOOL.SCH:write:1:5"), 0);
  // The write has to fail for the record to leave memory; if it went through, the read below would
  // not reach the disk and the test would prove nothing.
  ASSERT_NE(writeItem(record, recordIndex, kItemSize), 0);
  dosClearFaults();
  takeBoxes();
  // The pages are dropped as well, so that no earlier copy of the record can answer the search.
  itemStore.pageSlot[0] = itemStore.pageSlot[1] = -1;
  ASSERT_EQ(dosAddFaults("PQDTOOL.SCH:read:1:5:persist"), 0);
  // -2 keeps a failed read apart from -1, no hit. LUNCH ANN at position 3 would match, so a walk
  // that merely skipped the unreadable record at position 1 would return 3.
  EXPECT_EQ(firstScheduleHit(textKey(kScheduleSearch, "LUNCH"), today), -2);
  dosClearFaults();
  // One box also means that the search does not turn back and try the records before today after
  // the failure.
  EXPECT_EQ(takeBoxes(), 1);
}

}  // namespace
