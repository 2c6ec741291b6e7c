// Writes that keep failing: the n-th write of an operation, for n = 1, 2, 3
// ... until the operation runs through, fails once or from then on, refused
// or short (half the bytes reach the file), and the save and close that
// follow meet the same disk.  Once the disk is sound again the data set
// loads with every item that was stored before the operation, the one
// operation at most lost, no item twice and nothing that was never stored;
// and what that load left loads again without a repair.
#include <algorithm>
#include <iomanip>

#include "store/file_names.h"
#include "schedule/schedule_items.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

const uint8_t kKey = 0x5B;

struct Area {
  const char *name;
  int kind;
  bool secret;
  const char *data;
  const char *mark;
};

struct WriteFault {
  const char *name;
  int error;
  bool persistent;
};

const Area kAreas[] = {
    {"telephone", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK"},
    {"secret_telephone", kStoreCards, true, "PQD@SEC.TEL", "PQD@SEC.TMK"},
    {"business_cards", kStoreBusinessCards, false, "PQDTOOL.BSI", "PQDTOOL.BMK"},
    {"schedule", kStoreSchedule, false, "PQDTOOL.SCH", "PQDTOOL.SMK"},
    {"secret_schedule", kStoreSchedule, true, "PQD@SEC.SCH", "PQD@SEC.SMK"},
};

const WriteFault kWriteFaults[] = {
    {"full once", kFaultShortWrite, false},
    {"full from then on", kFaultShortWrite, true},
    {"refused once", kDosAccessDenied, false},
    {"refused from then on", kDosAccessDenied, true},
};

enum Operation { kAppend, kUpdate, kDelete, kSaveAfterDelete, kDeleteUnmarked };
const char *const kOperationNames[] = {"append", "update", "delete", "save after a delete", "delete unmarked"};

// Items are named so that the display order differs from the file order;
// every other one is marked.  Business cards share their employers.
std::string cardText(const Area &area, int i) {
  std::string name = "N" + std::to_string(10 + 3 * i);
  return area.kind == kStoreBusinessCards ? std::string(1, static_cast<char>('A' + i % 2)) + "|" + name
                                          : name + "|555";
}

class StoreWriteFaultTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    resetDataSetNames();
  }

  // A saved data set of `count` items whose records lie in the reverse of
  // their display order.
  void putDataSet(const Area &area, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) {
      texts.push_back(area.kind == kStoreSchedule ? "ITEM" + std::to_string(10 + i) : cardText(area, i));
    }
    std::vector<std::string> inFile(texts.rbegin(), texts.rend());
    Bytes data = join({records(inFile), endRecord(area.secret ? kKey : 0xFF)});
    if (area.secret) {
      data = scrambled(data, kKey);
    }
    put(area.data, data);
    if (area.kind == kStoreSchedule) {
      std::vector<Key> keys;
      for (int i = 0; i < count; ++i) {
        keys.push_back(Key{95, 5, static_cast<uint8_t>(1 + 2 * i), static_cast<uint16_t>(count - i)});
      }
      Bytes mark = scheduleMark(keys);
      for (int i = 0; i < count; i += 2) {
        mark[2 + 12 * i + 9] = 1;
      }
      put(area.mark, mark);
      return;
    }
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i) {
      order[i] = i;
    }
    // Business cards: employer first, so the order is A's then B's.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return cardText(area, a) < cardText(area, b); });
    std::vector<uint16_t> words;
    for (size_t p = 0; p < order.size(); ++p) {
      int i = order[p];
      bool head = area.kind == kStoreBusinessCards && (p == 0 || cardText(area, order[p - 1])[0] != cardText(area, i)[0]);
      words.push_back(static_cast<uint16_t>((count - i) | (i % 2 == 0 ? kMark : 0) | (head ? kHead : 0)));
    }
    put(area.mark, markFile(words));
  }

  int openArea(const Area &area) {
    setSecretSwitch(area.secret ? 1 : 0);
    setScrambleKey(kKey);
    return open(area.kind, area.data, area.mark);
  }

  // Esc: the save, on a disk that works again; then a new start, which must
  // meet without a message what memory held.
  void expectSavedAndLoadedAsInMemory(const Area &area, const std::vector<std::string> &inMemory) {
    EXPECT_EQ(saveStore(), 0);
    closeStore();
    takeBoxes();
    ASSERT_GE(openArea(area), 0);
    EXPECT_EQ(takeBoxes(), 0);
    EXPECT_EQ(storedItems(), inMemory);
    closeStore();
  }

  // An item as the user knows it: its text, its mark and, in the Schedule,
  // its date, times and alarm.
  std::vector<std::string> storedItems() {
    std::vector<std::string> out;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      uint8_t copy[384];
      EXPECT_EQ(readItem(copy, recordNumber(p) - 1, 384), 0);
      std::ostringstream item;
      item << std::string(reinterpret_cast<char *>(copy), textLength(copy, 0)) << " mark " << markFlag(p);
      if (itemStore.kind == kStoreSchedule) {
        const uint8_t *key = scheduleKeyAddress(p);
        for (int b = 0; b < 9; ++b) {
          item << ' ' << std::hex << std::setw(2) << std::setfill('0') << int(key[b]);
        }
      }
      out.push_back(item.str());
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  // The operation, then the save and the close of the mode, all on the
  // same disk.
  void run(const Area &area, Operation operation, const WriteFault *fault, int n) {
    ItemBuffer fresh = buffer(area.kind == kStoreBusinessCards ? "A|N11" : "N11|777");
    ItemBuffer changed = buffer(area.kind == kStoreBusinessCards ? "B|N99" : "N99|777");
    bool schedule = area.kind == kStoreSchedule;
    if (schedule) {
      fresh = buffer("NEW ITEM");
      changed = buffer("CHANGED ITEM");
    }
    ScheduleItem values;
    values.date = Date{1995, 5, 4};
    values.times.startHour = 9;
    values.times.startMinute = 30;
    // The last position names record 1: the last record moves into its slot.
    const int last = itemStore.itemCount - 1;
    if (operation == kSaveAfterDelete) {
      ASSERT_EQ(deleteItem(last), 0);
    }
    if (fault != nullptr) {
      dosAddFault("*", kDosOpWrite, n, fault->error, fault->persistent);
    }
    LineLengths lines{};
    switch (operation) {
      case kAppend:
        if (schedule) {
          insertScheduleItem(&fresh, &lines, values);
        } else {
          appendItem(&fresh, 1, kCardItemLimit);
        }
        break;
      case kUpdate:
        if (schedule) {
          ScheduleKey key = scheduleKeyAt(0);
          values.record = static_cast<int16_t>(keyRecordNumber(key) - 1);
          values.keyIndex = 0;
          values.date = Date{1995, 6, 1};
          updateScheduleItem(&changed, &lines, values);
        } else {
          updateItem(&changed, 0, 0);
        }
        break;
      case kDelete:
        deleteItem(last);
        break;
      case kSaveAfterDelete:
        break;
      case kDeleteUnmarked:
        if (schedule) {
          deleteUnmarkedScheduleItems(Date{1999, 12, 31});
        } else {
          deleteUnmarkedItems();
        }
        break;
    }
    saveStore();
    closeStore();
  }
};

TEST_F(StoreWriteFaultTest, EveryFailingWriteKeepsTheStoredItems) {
  const int kSizes[] = {1, 6, 40};
  for (const Area &area : kAreas) {
    for (int count : kSizes) {
      for (int op = kAppend; op <= kDeleteUnmarked; ++op) {
        const Operation operation = static_cast<Operation>(op);
        // The reference: the same operation on a sound disk.
        putDataSet(area, count);
        ASSERT_GE(openArea(area), 0);
        const std::vector<std::string> before = storedItems();
        if (operation == kSaveAfterDelete) {
          ASSERT_EQ(deleteItem(count - 1), 0);
        }
        const std::vector<std::string> start = operation == kSaveAfterDelete ? storedItems() : before;
        closeStore();
        putDataSet(area, count);
        ASSERT_GE(openArea(area), 0);
        run(area, operation, nullptr, 0);
        dosClearFaults();
        ASSERT_GE(openArea(area), 0);
        const std::vector<std::string> done = storedItems();
        closeStore();
        if (operation == kAppend || operation == kUpdate || operation == kDelete) {
          ASSERT_NE(done, start) << area.name << ' ' << kOperationNames[op];
        }
        for (const WriteFault &fault : kWriteFaults) {
          bool metFault = true;
          for (int n = 1; metFault && n < 200; ++n) {
            SCOPED_TRACE(std::string(area.name) + ", " + std::to_string(count) + " items, " +
                         kOperationNames[op] + ", " + fault.name + ", write " + std::to_string(n));
            putDataSet(area, count);
            ASSERT_GE(openArea(area), 0);
            takeBoxes();
            const int fired = dosFaultsFired();
            run(area, operation, &fault, n);
            // Counted by the faults that fired, not by the boxes: a write
            // that only tidies fails without one.
            metFault = dosFaultsFired() != fired;
            takeBoxes();
            dosClearFaults();
            ASSERT_GE(openArea(area), 0);
            const std::vector<std::string> after = storedItems();
            EXPECT_TRUE(after == start || after == done)
                << "holds " << ::testing::PrintToString(after) << "\nbefore " << ::testing::PrintToString(start)
                << "\nor after " << ::testing::PrintToString(done);
            closeStore();
            takeBoxes();
            ASSERT_GE(openArea(area), 0);
            EXPECT_EQ(itemStore.repaired, 0) << "the load before left a pair that needs repair";
            EXPECT_EQ(storedItems(), after);
            closeStore();
            if (HasFailure()) {
              return;
            }
          }
          EXPECT_FALSE(metFault) << "the operation never ran through";
        }
      }
    }
  }
}

}  // namespace

namespace {

// The case that showed the fault: one saved item in the secret area, then a
// disk that stays full from the third write of an append of an item that
// sorts before it.  The front of the mark file and its undo were both cut
// short, and the load took what they left for a delete cut short.
TEST_F(StoreWriteFaultTest, AppendOnAFullDiskKeepsTheSavedItem) {
  setSecretSwitch(1);
  setScrambleKey(kKey);
  put("PQD@SEC.TEL", scrambled(join({record("XAVER"), endRecord(kKey)}), kKey));
  put("PQD@SEC.TMK", markFile({1}));
  ASSERT_GE(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
  ASSERT_EQ(dosAddFaults("*:write:3:full:persist"), 0);
  EXPECT_EQ(append("BERT"), -1);
  saveStore();
  closeStore();
  dosClearFaults();
  takeBoxes();
  ASSERT_GE(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
  // The record of BERT was whole before the writes began to fail, so the
  // load may finish the append as after a crash.
  std::vector<std::string> items = shown();
  EXPECT_TRUE(items == std::vector<std::string>{"XAVER"} || items == (std::vector<std::string>{"BERT", "XAVER"}))
      << ::testing::PrintToString(items);
  EXPECT_EQ(takeBoxes(), 0);
}

}  // namespace

namespace {

// What the old undo left on the disk in that case: the mark file names the
// second record only, which is the front of an end record over the tail of
// BERT.  That is no operation cut short: the load keeps XAVER.
TEST_F(StoreWriteFaultTest, AFrontCutShortIsNotFinishedOverItems) {
  for (bool secret : {false, true}) {
    SCOPED_TRACE(secret ? "secret area" : "open area");
    const uint8_t last = secret ? kKey : 0xFF;
    Bytes end = endRecord(last);
    Bytes bert = record("BERT");
    Bytes xaver = record("XAVER");
    if (secret) {
      end = scrambled(end, kKey);
      bert = scrambled(bert, kKey);
      xaver = scrambled(xaver, kKey);
    }
    Bytes torn = bert;
    std::copy(end.begin(), end.begin() + 192, torn.begin());
    put("PQD@SEC.TEL", join({xaver, torn, end}));
    put("PQD@SEC.TMK", markFile({2}));
    setSecretSwitch(secret ? 1 : 0);
    setScrambleKey(kKey);
    takeBoxes();
    ASSERT_GE(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
    EXPECT_EQ(shown(), std::vector<std::string>{"XAVER"});
    EXPECT_NE(itemStore.repaired & kRepairRebuilt, 0);
    closeStore();
  }
}

}  // namespace

namespace {

// A delete whose writes fail: it fails as a whole (the message shown, the
// item still there in memory and, once the disk is sound again, after the
// save and a new load) or it stands with nothing shown and stays done.
// The item deleted lies in the last record (nothing moves) or in record 1
// (the last record moves into its slot).
TEST_F(StoreWriteFaultTest, AFailedDeleteIsUndoneAndADoneOneIsNotCalledFailed) {
  for (const Area &area : kAreas) {
    for (int count : {1, 6}) {
      for (bool lastRecord : {true, false}) {
        if (count == 1 && !lastRecord) {
          continue;
        }
        for (const WriteFault &fault : kWriteFaults) {
          // A delete makes at most four writes, and a compaction after a
          // failed move a few more; beyond them no fault fires.
          for (int n = 1; n <= 12; ++n) {
            SCOPED_TRACE(std::string(area.name) + ", " + std::to_string(count) + " items, " +
                         (lastRecord ? "last record" : "record 1") + ", " + fault.name + ", write " +
                         std::to_string(n));
            putDataSet(area, count);
            ASSERT_GE(openArea(area), 0);
            // The records lie in the reverse of the display order.
            const int position = lastRecord ? 0 : count - 1;
            const std::vector<std::string> before = storedItems();
            uint8_t copy[384];
            ASSERT_EQ(readItem(copy, recordNumber(position) - 1, 384), 0);
            const std::string deleted(reinterpret_cast<char *>(copy), textLength(copy, 0));
            auto holdsDeleted = [&](const std::vector<std::string> &items) {
              return std::any_of(items.begin(), items.end(),
                                 [&](const std::string &item) { return item.rfind(deleted + " mark", 0) == 0; });
            };
            takeBoxes();
            dosAddFault("*", kDosOpWrite, n, fault.error, fault.persistent);
            const int result = deleteItem(position);
            const int shownBoxes = takeBoxes();
            dosClearFaults();
            EXPECT_EQ(result == 0, shownBoxes == 0) << "the message says what happened";
            const std::vector<std::string> inMemory = storedItems();
            EXPECT_EQ(holdsDeleted(inMemory), result != 0);
            EXPECT_EQ(inMemory.size(), before.size() - (result == 0 ? 1 : 0));
            expectSavedAndLoadedAsInMemory(area, inMemory);
            if (HasFailure()) {
              return;
            }
          }
        }
      }
    }
  }
}

}  // namespace

namespace {

// An update whose file calls fail (any call: a seek, a read for the cache or
// a write; a read of a page for a whole record to be written is no failure
// of the write): it fails as a whole, undone on the disk and in memory before its
// message shows, or it stands with nothing shown.  Once the first write of
// the mark file names the new text behind the end record the disk holds the
// new item, and what fails after that is no failure of the update unless it
// is the write of the record itself, which is then put back.  The save on a
// disk that works again and a new load keep what memory says.
TEST_F(StoreWriteFaultTest, AFailedUpdateIsUndoneAndADoneOneIsNotCalledFailed) {
  enum Change { kMoves, kKeepsPlace };
  for (const Area &area : kAreas) {
    for (Change change : {kMoves, kKeepsPlace}) {
      const bool schedule = area.kind == kStoreSchedule;
      if (schedule && change == kKeepsPlace) {
        continue;  // a schedule item always goes to the place of its key
      }
      for (const WriteFault &fault : kWriteFaults) {
        bool fired = true;
        for (int n = 1; fired; ++n) {
          SCOPED_TRACE(std::string(area.name) + (change == kMoves ? ", update" : ", rewrite") + ", " + fault.name +
                       ", call " + std::to_string(n));
          ASSERT_LT(n, 60) << "the update never ran through";
          putDataSet(area, 40);
          ASSERT_GE(openArea(area), 0);
          const std::vector<std::string> before = storedItems();
          // Other pages in the cache: the page of the slot behind the end
          // record, which the disk does not hold yet, is read for its write.
          itemAddress(0);
          itemAddress(itemStore.recordsPerPage);
          takeBoxes();
          const int firedBefore = dosFaultsFired();
          dosAddFault("*", kDosOpAny, n, fault.error, fault.persistent);
          ItemBuffer changed = buffer(schedule ? "CHANGED ITEM" : area.kind == kStoreBusinessCards ? "B|N99" : "N99|777");
          int result = -1;
          if (schedule) {
            ScheduleItem values;
            values.date = Date{1995, 6, 1};
            values.keyIndex = 0;
            values.record = static_cast<int16_t>(keyRecordNumber(scheduleKeyAt(0)) - 1);
            LineLengths lines{};
            result = updateScheduleItem(&changed, &lines, values);
          } else if (change == kMoves) {
            result = updateItem(&changed, 0, 0) < 0 ? -1 : 0;
          } else {
            result = rewriteItem(&changed, 0, 0) < 0 ? -1 : 0;
          }
          fired = dosFaultsFired() != firedBefore;
          const int shownBoxes = takeBoxes();
          dosClearFaults();
          EXPECT_EQ(result == 0, shownBoxes == 0) << "the message says what happened";
          const std::vector<std::string> inMemory = storedItems();
          EXPECT_EQ(inMemory.size(), before.size());
          EXPECT_EQ(inMemory == before, result != 0);
          expectSavedAndLoadedAsInMemory(area, inMemory);
          if (HasFailure()) {
            return;
          }
        }
      }
    }
  }
}

// What the fault loop found: a delete stands though the write of its end
// record was cut short (that is not shown), and the next update, on a disk
// that keeps cutting writes short, wrote its text over the only whole end
// record behind it.  The load then took every record behind the items for
// an item of its own, the deleted one among them.
TEST_F(StoreWriteFaultTest, AnUpdateKeepsTheEndRecordThatADeleteCouldNotWrite) {
  for (const Area &area : kAreas) {
    SCOPED_TRACE(area.name);
    putDataSet(area, 2);
    ASSERT_GE(openArea(area), 0);
    // Position 0 names the last record: nothing moves, the end record is
    // the delete's second write.
    dosAddFault("*", kDosOpWrite, 2, kFaultShortWrite, true);
    takeBoxes();
    ASSERT_EQ(deleteItem(0), 0);
    EXPECT_EQ(takeBoxes(), 0);
    const std::vector<std::string> kept = storedItems();
    ASSERT_EQ(kept.size(), 1u);
    ItemBuffer changed = buffer(area.kind == kStoreSchedule ? "CHANGED ITEM" : "N99|777");
    if (area.kind == kStoreSchedule) {
      ScheduleItem values;
      values.date = Date{1995, 6, 1};
      values.keyIndex = 0;
      values.record = static_cast<int16_t>(keyRecordNumber(scheduleKeyAt(0)) - 1);
      LineLengths lines{};
      EXPECT_EQ(updateScheduleItem(&changed, &lines, values), -1);
    } else {
      EXPECT_EQ(updateItem(&changed, 0, 0), -1);
    }
    EXPECT_GT(takeBoxes(), 0);
    EXPECT_EQ(storedItems(), kept);
    saveStore();
    closeStore();
    dosClearFaults();
    takeBoxes();
    ASSERT_GE(openArea(area), 0);
    EXPECT_EQ(storedItems(), kept);
    closeStore();
  }
}

}  // namespace
