// Pairs of files that do not agree, built byte by byte: what an operation
// cut short by a crash leaves, and what damage or a mixed-up copy leaves.
// The store loads every one of them, says so when the files were bad, and
// keeps every item the files hold (what an operation cut short was writing
// is not one yet).
#include <optional>

#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

struct BadPair {
  const char *name;
  int kind;
  Bytes data;
  std::optional<Bytes> mark;  // none: no mark file
  std::vector<std::string> shown;
  int box;       // the message shown, -1 none
  int repaired;  // what loadStore says it mended
  std::optional<Bytes> dataAfter;
  Bytes markFront;  // the front of the mark file afterwards
};

Bytes front(const Bytes &mark, size_t bytes) { return Bytes(mark.begin(), mark.begin() + bytes); }

// A schedule mark file with the times of one key (bytes 3 to 8: start hour
// and minute, end hour and minute, alarm hour and minute) set.
Bytes timed(Bytes mark, int index, std::initializer_list<uint8_t> times) {
  std::copy(times.begin(), times.end(), mark.begin() + 2 + 12 * index + 3);
  return mark;
}

const char *dataName(int kind) { return kind == kStoreSchedule ? "PQDTOOL.SCH" : "PQDTOOL.TEL"; }
const char *markName(int kind) { return kind == kStoreSchedule ? "PQDTOOL.SMK" : "PQDTOOL.TMK"; }

TEST_F(StoreTest, BadPairsLoadAndKeepEveryIndexedRecord) {
  const Bytes abcEnd = join({records({"B", "A", "C"}), endRecord()});
  const Bytes rebuiltABC = front(markFile({2, 1, 3}), 8);
  const Bytes fourAndEnd = join({records({"A", "B", "C", "D"}), endRecord()});
  const BadPair cases[] = {
      {"no mark file", kStoreCards, abcEnd, std::nullopt, {"A", "B", "C"}, 0,
       kRepairRebuilt | kRepairMarkMissing, abcEnd, rebuiltABC},
      {"an empty mark file", kStoreCards, abcEnd, Bytes(), {"A", "B", "C"}, 0,
       kRepairRebuilt | kRepairMarkMissing, abcEnd, rebuiltABC},
      {"count above the limit", kStoreCards, abcEnd, markFile({2, 1, 3}, 30002, 15001), {"A", "B", "C"}, 3,
       kRepairRebuilt, abcEnd, rebuiltABC},
      {"negative count", kStoreCards, abcEnd, markFile({2, 1, 3}, 30002, 0x8003), {"A", "B", "C"}, 3,
       kRepairRebuilt, abcEnd, rebuiltABC},
      {"count beyond the data file", kStoreCards, abcEnd, markFile({2, 1, 3, 4, 5}), {"A", "B", "C"}, 3,
       kRepairRebuilt, abcEnd, rebuiltABC},
      {"record number 0", kStoreCards, abcEnd, markFile({2, 0, 3}), {"A", "B", "C"}, 3, kRepairRebuilt, abcEnd,
       rebuiltABC},
      {"record number twice", kStoreCards, abcEnd, markFile({2, 2, 3}), {"A", "B", "C"}, 3, kRepairRebuilt, abcEnd,
       rebuiltABC},
      {"mark file shorter than its count", kStoreCards, abcEnd, markFile({2, 1, 3}, 6), {"A", "B", "C"}, 3,
       kRepairRebuilt, abcEnd, rebuiltABC},
      {"data file cut in a record", kStoreCards, join({records({"A", "B"}), Bytes(100, 'C')}),
       markFile({1, 2, 3}), {"A", "B"}, 3, kRepairRebuilt | kRepairEndRecord,
       join({records({"A", "B"}), endRecord()}), front(markFile({1, 2}), 6)},
      {"no end record", kStoreCards, records({"A", "B"}), markFile({1, 2}), {"A", "B"}, -1, kRepairEndRecord,
       join({records({"A", "B"}), endRecord()}), front(markFile({1, 2}), 6)},
      {"records the mark file does not know", kStoreCards, fourAndEnd, markFile({1, kMark | 2}),
       {"A", "B", "C", "D"}, 3, kRepairRebuilt, fourAndEnd, front(markFile({1, kMark | 2, 3, 4}), 10)},
      // Deleting A (record 1) moves D (record 4) into its slot.
      {"delete cut short before the move", kStoreCards, fourAndEnd, markFile({2, 3, 4}), {"B", "C", "D"}, -1,
       kRepairFinished, join({records({"D", "B", "C"}), endRecord(), endRecord()}),
       front(markFile({2, 3, 1}), 8)},
      {"delete cut short after the move", kStoreCards, join({records({"D", "B", "C", "D"}), endRecord()}),
       markFile({2, 3, 4}), {"B", "C", "D"}, -1, kRepairFinished,
       join({records({"D", "B", "C"}), endRecord(), endRecord()}), front(markFile({2, 3, 1}), 8)},
      {"delete cut short before its end record", kStoreCards, join({records({"D", "B", "C", "D"}), endRecord()}),
       markFile({2, 3, 1}), {"B", "C", "D"}, -1, kRepairEndRecord,
       join({records({"D", "B", "C"}), endRecord(), endRecord()}), front(markFile({2, 3, 1}), 8)},
      // Storing B cut short before its mark file, or deleting B (the last
      // record) cut short before its end record: neither was done, and B
      // kept would be a deleted item back or a new one without its mark.
      {"append or delete of the last record cut short", kStoreCards,
       join({records({"A", "C", "B"}), endRecord()}), markFile({1, 2}), {"A", "C"}, -1, kRepairEndRecord,
       join({records({"A", "C"}), endRecord(), endRecord()}), front(markFile({1, 2}), 6)},
      // Without an end record behind it, B is what a program that writes
      // the item before its end record stored last.
      {"item stored last without an end record", kStoreCards, records({"A", "C", "B"}), markFile({1, 2}),
       {"A", "B", "C"}, -1, kRepairAdopted | kRepairEndRecord, join({records({"A", "C", "B"}), endRecord()}),
       front(markFile({1, 3, 2}), 8)},
      {"compaction cut short", kStoreCards, join({records({"A", "B", "C", "D", "E"}), endRecord()}),
       markFile({kMark | 4, kMark | 5}), {"D", "E"}, -1, kRepairFinished,
       join({records({"E", "D"}), endRecord(), records({"D", "E"}), endRecord()}),
       front(markFile({kMark | 2, kMark | 1}), 6)},
      // Updating B to D puts D behind the end record first.
      {"update cut short", kStoreCards, join({records({"A", "B", "C"}), endRecord(), record("D")}),
       markFile({1, 3, 5}), {"A", "C", "D"}, -1, kRepairFinished,
       join({records({"A", "D", "C"}), endRecord(), record("D")}), front(markFile({1, 3, 2}), 8)},
      {"a sound pair is left alone", kStoreCards, join({abcEnd, record("OLD")}), markFile({2, 1, 3}),
       {"A", "B", "C"}, -1, 0, join({abcEnd, record("OLD")}), rebuiltABC},
      {"business cards without mark file", kStoreBusinessCards,
       join({records({"X|B", "Y|A", "X|A"}), endRecord()}), std::nullopt, {"X|A", "X|B", "Y|A"}, 0,
       kRepairRebuilt | kRepairMarkMissing, std::nullopt, front(markFile({kHead | 3, 1, kHead | 2}), 8)},
      // The Schedule keeps the keys it can trust; records no key names are
      // filed under 1 January 1901.
      {"schedule keys out of range or twice", kStoreSchedule, join({records({"R1", "R2", "R3"}), endRecord()}),
       scheduleMark({{126, 5, 3, 2}, {126, 5, 9, 7}, {126, 5, 1, 2}}), {"R1", "R3", "R2"}, 3, kRepairRebuilt,
       std::nullopt, front(scheduleMark({{1, 1, 1, 1}, {1, 1, 1, 3}, {126, 5, 3, 2}}), 38)},
      // A date that cannot exist would index the month tables of the modes
      // that show it: its record is filed like one that no key names.
      {"schedule keys with impossible dates", kStoreSchedule, join({records({"R1", "R2", "R3"}), endRecord()}),
       scheduleMark({{126, 2, 29, 1}, {126, 5, 1, 2}, {126, 13, 1, 3}}), {"R1", "R3", "R2"}, 3, kRepairRebuilt,
       std::nullopt, front(scheduleMark({{1, 1, 1, 1}, {1, 1, 1, 3}, {126, 5, 1, 2}}), 38)},
      {"schedule without mark file", kStoreSchedule, join({records({"R1", "R2"}), endRecord()}), std::nullopt,
       {"R1", "R2"}, 0, kRepairRebuilt | kRepairMarkMissing, std::nullopt,
       front(scheduleMark({{1, 1, 1, 1}, {1, 1, 1, 2}}), 26)},
      {"schedule count above its limit", kStoreSchedule, join({records({"R1"}), endRecord()}),
       scheduleMark({{126, 1, 1, 1}}, 2501), {"R1"}, 3, kRepairRebuilt, std::nullopt,
       front(scheduleMark({{126, 1, 1, 1}}), 14)},
      // As in the card modes: an insert cut short before its key, or the
      // delete of the last record before its end record.
      {"schedule insert or delete of the last record cut short", kStoreSchedule,
       join({records({"R1", "NEW"}), endRecord()}), scheduleMark({{126, 1, 1, 1}}), {"R1"}, -1, kRepairEndRecord,
       join({records({"R1"}), endRecord(), endRecord()}), front(scheduleMark({{126, 1, 1, 1}}), 14)},
      // With no end record behind it, its key was never written: the item
      // is kept under 1 January 1901, where the user finds it.
      {"schedule item stored last without an end record", kStoreSchedule, records({"R1", "NEW"}),
       scheduleMark({{126, 1, 1, 1}}), {"NEW", "R1"}, -1, kRepairAdopted | kRepairEndRecord,
       join({records({"R1", "NEW"}), endRecord()}), front(scheduleMark({{1, 1, 1, 2}, {126, 1, 1, 1}}), 26)},
      // Deleting R1 (record 1) moved R3 into its slot; the copy left where
      // the end record belongs is no item.
      {"schedule delete cut short before its end record", kStoreSchedule,
       join({records({"R3", "R2", "R3"}), endRecord()}), scheduleMark({{126, 1, 2, 2}, {126, 1, 3, 1}}),
       {"R2", "R3"}, -1, kRepairEndRecord, join({records({"R3", "R2"}), endRecord(), endRecord()}),
       front(scheduleMark({{126, 1, 2, 2}, {126, 1, 3, 1}}), 26)},
  };
  const Bytes carl = record("CARL");
  const Bytes fiveDays = scheduleMark({{126, 5, 1, 1}, {126, 5, 1, 2}, {126, 5, 1, 3}, {126, 5, 1, 4}, {126, 5, 1, 5}});
  const BadPair checked[] = {
      // The end of the file cut CARL's record after its text end: the zeros
      // behind it are all that is missing.
      {"data file cut after a record's text end", kStoreCards,
       join({records({"A", "B"}), Bytes(carl.begin(), carl.begin() + 100)}), markFile({1, 2, 3}),
       {"A", "B", "CARL"}, -1, kRepairCutRecord | kRepairEndRecord, join({records({"A", "B", "CARL"}), endRecord()}),
       front(markFile({1, 2, 3}), 8)},
      {"business card group heads lost", kStoreBusinessCards, join({records({"X|B", "Y|A", "X|A"}), endRecord()}),
       markFile({3, 1, 2}), {"X|A", "X|B", "Y|A"}, -1, kRepairGroupHeads, std::nullopt,
       front(markFile({kHead | 3, 1, kHead | 2}), 8)},
      {"business card group head where none belongs", kStoreBusinessCards,
       join({records({"X|B", "Y|A", "X|A"}), endRecord()}), markFile({kHead | 3, kHead | 1, kMark | 2}),
       {"X|A", "X|B", "Y|A"}, -1, kRepairGroupHeads, std::nullopt,
       front(markFile({kHead | 3, 1, kMark | kHead | 2}), 8)},
      {"schedule keys out of date order", kStoreSchedule, join({records({"R1", "R2", "R3"}), endRecord()}),
       scheduleMark({{126, 5, 9, 1}, {126, 5, 3, 2}, {126, 5, 5, 3}}), {"R2", "R3", "R1"}, 3, kRepairRebuilt,
       std::nullopt, front(scheduleMark({{126, 5, 3, 2}, {126, 5, 5, 3}, {126, 5, 9, 1}}), 38)},
      {"schedule keys out of time order", kStoreSchedule, join({records({"R1", "R2"}), endRecord()}),
       timed(timed(scheduleMark({{126, 5, 3, 1}, {126, 5, 3, 2}}), 0, {10, 0}), 1, {9, 30}), {"R2", "R1"}, 3,
       kRepairRebuilt, std::nullopt,
       front(timed(timed(scheduleMark({{126, 5, 3, 2}, {126, 5, 3, 1}}), 0, {9, 30}), 1, {10, 0}), 26)},
      // Hour 30, minute 99, an end at 24:00 and a start hour without its
      // minute: filed like a date that cannot exist.
      {"schedule keys with impossible times", kStoreSchedule,
       join({records({"R1", "R2", "R3", "R4", "R5"}), endRecord()}),
       timed(timed(timed(timed(fiveDays, 0, {30, 0}), 1, {9, 99}), 2, {9, 0, 24, 0}), 3, {9, 0xFF}),
       {"R1", "R2", "R3", "R4", "R5"}, 3, kRepairRebuilt, std::nullopt,
       front(scheduleMark({{1, 1, 1, 1}, {1, 1, 1, 2}, {1, 1, 1, 3}, {1, 1, 1, 4}, {126, 5, 1, 5}}), 62)},
      {"schedule alarm without its minute", kStoreSchedule, join({records({"R1", "R2"}), endRecord()}),
       timed(scheduleMark({{126, 5, 1, 1}, {126, 5, 2, 2}}), 1, {9, 0, 0xFF, 0xFF, 8, 0xFF}), {"R2", "R1"}, 3,
       kRepairRebuilt, std::nullopt, front(scheduleMark({{1, 1, 1, 2}, {126, 5, 1, 1}}), 26)},
  };
  std::vector<BadPair> all(std::begin(cases), std::end(cases));
  all.insert(all.end(), std::begin(checked), std::end(checked));
  for (const BadPair &c : all) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(root / dataName(c.kind));
    std::filesystem::remove(root / markName(c.kind));
    put(dataName(c.kind), c.data);
    if (c.mark) {
      put(markName(c.kind), *c.mark);
    }
    lastErrorBoxShown = -1;
    takeBoxes();
    ASSERT_GE(open(c.kind, dataName(c.kind), markName(c.kind)), 0);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(lastErrorBoxShown, c.box);
    EXPECT_EQ(takeBoxes(), c.box >= 0 ? 1 : 0);
    EXPECT_EQ(itemStore.repaired, c.repaired);
    for (int p = 0; p < itemStore.itemCount; ++p) {
      EXPECT_LE(recordNumber(p), itemStore.itemCount) << "dense after the load";
    }
    if (c.dataAfter) {
      EXPECT_EQ(get(dataName(c.kind)), *c.dataAfter);
    }
    EXPECT_EQ(front(get(markName(c.kind)), c.markFront.size()), c.markFront);
    EXPECT_EQ(get(markName(c.kind)).size(), 30002u) << "a mark file is written at its full size";
    closeStore();
    // Loaded again, the mended pair needs nothing more.
    ASSERT_GE(open(c.kind, dataName(c.kind), markName(c.kind)), 0);
    EXPECT_EQ(shown(), c.shown);
    EXPECT_EQ(itemStore.repaired, 0);
    EXPECT_EQ(takeBoxes(), 0);
    closeStore();
  }
}

TEST_F(StoreTest, SecretPairsAreCheckedOnTheirPlainText) {
  setSecretSwitch(1);
  setScrambleKey(0x3C);
  // An end record written without scrambling (its bytes as they are) is an
  // end record too; a sound pair with one needs nothing.
  Bytes data = join({scrambled(records({"B", "A"}), 0x3C), endRecord(0x3C)});
  put("PQD@SEC.TEL", data);
  put("PQD@SEC.TMK", markFile({2, 1}));
  ASSERT_EQ(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(itemStore.repaired, 0);
  closeStore();
  EXPECT_EQ(get("PQD@SEC.TEL"), data);
  // Without its mark file the index is rebuilt from the unscrambled text.
  std::filesystem::remove(root / "PQD@SEC.TMK");
  ASSERT_EQ(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(lastErrorBoxShown, 0);
  EXPECT_EQ(get("PQD@SEC.TMK"), join({front(markFile({2, 1}), 6), Bytes(30002 - 6, 0)}));
}

TEST_F(StoreTest, TheStampIsFoundWhereverAnOperationLeftTheEndRecord) {
  const uint8_t key = 0x3C;
  struct Case {
    const char *name;
    std::optional<Bytes> data;
    std::optional<Bytes> mark;
    int result;
    uint8_t stamp;
  } cases[] = {
      {"after a save", scrambled(join({records({"A", "B"}), endRecord(key)}), key), markFile({1, 2}), 1, key},
      {"the unscrambled end record", join({scrambled(records({"A"}), key), endRecord(key)}), markFile({1}), 1, key},
      {"an append cut short", scrambled(join({records({"A", "NEW"}), endRecord(key)}), key), markFile({1}), 1, key},
      {"a compaction cut short", scrambled(join({records({"A", "B", "C"}), endRecord(key)}), key),
       markFile({kMark | 3}), 1, key},
      {"the open area", join({records({"A"}), endRecord()}), markFile({1}), 1, 0xFF},
      {"no mark file", join({records({"A"}), endRecord()}), std::nullopt, 0, 0},
      {"no data file", std::nullopt, markFile({1}), 0, 0},
      {"an empty data set", Bytes(), markFile({}), 0, 0},
      {"no end record at all", scrambled(records({"A", "B"}), key), markFile({1}), kStampMissing, 0},
      {"another key's files", scrambled(join({records({"A"}), endRecord(0x11)}), 0x11), markFile({1}), 1, 0x11},
      // A damaged count is rebuilt by the load: the stamp is the end record's
      // that the rebuild keeps, not a reason to lock the user out.
      {"a count beyond the data file", scrambled(join({records({"A", "B"}), endRecord(key)}), key),
       markFile({1, 2, 3, 4, 5}), 1, key},
      {"a count above the limit", scrambled(join({records({"A", "B"}), endRecord(key)}), key),
       markFile({1, 2}, 30002, 20000), 1, key},
      {"a negative count", scrambled(join({records({"A", "B"}), endRecord(key)}), key),
       markFile({1, 2}, 30002, 0x8001), 1, key},
      {"a damaged count and no end record", scrambled(records({"A", "B"}), key), markFile({1}, 30002, 0x8001),
       kStampMissing,
       0},
      {"a damaged count over an empty data file", Bytes(), markFile({1, 2, 3}), 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(root / "PQD@SEC.TEL");
    std::filesystem::remove(root / "PQD@SEC.TMK");
    if (c.data) {
      put("PQD@SEC.TEL", *c.data);
    }
    if (c.mark) {
      put("PQD@SEC.TMK", *c.mark);
    }
    uint8_t stamp = 0;
    EXPECT_EQ(readEndRecordStamp("PQD@SEC.TEL", "PQD@SEC.TMK", &stamp), c.result);
    if (c.result == 1) {
      EXPECT_EQ(stamp, c.stamp);
      if (c.data && c.mark) {
        // The load agrees: the pair it leaves carries the same stamp where
        // the count now puts it.
        setSecretSwitch(1);
        setScrambleKey(c.stamp);
        ASSERT_GE(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
        int count = itemStore.itemCount;
        closeStore();
        takeBoxes();
        EXPECT_EQ(get("PQD@SEC.TEL")[(count + 1) * 384 - 1], c.stamp);
        setSecretSwitch(0);
      }
    }
  }
  EXPECT_EQ(takeBoxes(), 0);
}

TEST_F(StoreTest, LoaderNeverReadsPastTheIndexForAHugeCount) {
  // Every count word a file can hold, against a small data file.
  const Bytes data = join({records({"A", "B"}), endRecord()});
  for (int count : {0, 1, 2, 3, 2500, 14999, 15000, 15001, 16384, 32767, 32768, 65535}) {
    SCOPED_TRACE(count);
    for (int kind : {kStoreCards, kStoreSchedule}) {
      std::vector<uint16_t> numbered(15000);
      for (size_t i = 0; i < numbered.size(); ++i) {
        numbered[i] = static_cast<uint16_t>(i % 3 + 1);
      }
      put(dataName(kind), data);
      put(markName(kind), markFile(numbered, 30002, count));
      ASSERT_GE(open(kind, dataName(kind), markName(kind)), 0);
      EXPECT_LE(itemStore.itemCount, 2);
      takeBoxes();
      closeStore();
    }
  }
}

}  // namespace

namespace {

// Keys with no records to name: the data file missing, empty or shorter
// than one record.  The pair is reported and loads empty (the sanitizer
// build runs this too: no key is copied from nowhere).
TEST_F(StoreTest, ScheduleKeysWithoutRecordsLoadEmpty) {
  const std::optional<Bytes> dataFiles[] = {std::nullopt, Bytes(), Bytes(100, 'R')};
  for (const std::optional<Bytes> &data : dataFiles) {
    SCOPED_TRACE(data ? std::to_string(data->size()) + " bytes of data file" : "no data file");
    std::filesystem::remove(root / "PQDTOOL.SCH");
    if (data) {
      put("PQDTOOL.SCH", *data);
    }
    put("PQDTOOL.SMK", scheduleMark({{126, 5, 3, 1}, {126, 5, 4, 2}}));
    lastErrorBoxShown = -1;
    takeBoxes();
    ASSERT_GE(open(kStoreSchedule, "PQDTOOL.SCH", "PQDTOOL.SMK"), 0);
    EXPECT_EQ(itemStore.itemCount, 0);
    EXPECT_EQ(lastErrorBoxShown, 3);
    EXPECT_EQ(takeBoxes(), 1);
    closeStore();
  }
}

}  // namespace
