// Every failing file call of the store, driven through the DOS layer's fault
// injection: the n-th read, write or seek of an operation fails, for n = 1,
// 2, 3 ... until the operation runs through without meeting the fault.  Each
// time the user sees the message of the failure, and memory and the files
// are left as they were or with the operation done, never in between.
#include <algorithm>
#include <set>

#include "schedule/schedule_items.h"
#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

struct FaultCase {
  const char *name;
  int operation;
  int error;
  std::set<int> boxes;  // what the user may see
};

void PrintTo(const FaultCase &c, std::ostream *out) { *out << c.name; }

const FaultCase kFaults[] = {
    {"write error", kDosOpWrite, kDosAccessDenied, {4}},
    {"disk full", kDosOpWrite, kFaultShortWrite, {7}},
    {"write protected", kDosOpWrite, kFaultWriteProtect, {2}},
    {"drive not ready on a write", kDosOpWrite, kFaultNotReady, {4}},
    {"read error", kDosOpRead, kDosGeneralFailure, {3}},
    {"drive not ready on a read", kDosOpRead, kFaultNotReady, {3}},
    {"seek error", kDosOpSeek, kDosGeneralFailure, {3, 4}},
};

// Sixty items whose records lie in the reverse of their display order, so
// that a binary search reads pages the load did not cache.
class StoreFaultTest : public StoreTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  static constexpr int kItems = 60;

  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (int i = 0; i < kItems; ++i) {
      out.push_back("K" + std::to_string(100 + 2 * i));
    }
    return out;
  }

  void putFixture() {
    std::vector<std::string> inFile = names();
    std::reverse(inFile.begin(), inFile.end());
    std::vector<uint16_t> order;
    for (int p = 0; p < kItems; ++p) {
      order.push_back(static_cast<uint16_t>(kItems - p));
    }
    order[7] |= kMark;
    put("PQDTOOL.TEL", join({records(inFile), endRecord()}));
    put("PQDTOOL.TMK", markFile(order));
  }

  void openFixture() {
    putFixture();
    ASSERT_EQ(open(), 34);
    takeBoxes();
    lastErrorBoxShown = -1;
  }

  // The part of the data file that means something: the records and the
  // end record.
  Bytes meaningful(size_t count) {
    Bytes data = get("PQDTOOL.TEL");
    data.resize(std::min(data.size(), (count + 1) * 384));
    return data;
  }

  // After the faults are gone the data set loads as memory had it.
  void reloadMatches(const std::vector<std::string> &expected) {
    dosClearFaults();
    closeStore();
    takeBoxes();
    ASSERT_GE(open(), 0);
    EXPECT_EQ(shown(), expected);
    std::vector<std::string> sorted = shown();
    EXPECT_TRUE(std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) << "an item twice";
    EXPECT_EQ(takeBoxes(), 0) << "the pair needed repair";
    closeStore();
  }

  void arm(int n) {
    const FaultCase &c = GetParam();
    dosAddFault("*", c.operation, n, c.error, false);
  }
};

TEST_P(StoreFaultTest, AppendStoresAllOrNothing) {
  const FaultCase &c = GetParam();
  bool sawFailure = false;
  for (int n = 1; n < 40; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    openFixture();
    const std::vector<std::string> before = shown();
    const std::vector<uint16_t> wordsBefore = words();
    const Bytes dataBefore = meaningful(kItems);
    const Bytes markBefore = get("PQDTOOL.TMK");
    arm(n);
    int position = append("K111");
    dosClearFaults();
    int shownBoxes = takeBoxes();
    if (shownBoxes == 0) {
      // The fault was never met: the append ran through.
      EXPECT_EQ(position, 6);
      std::vector<std::string> after = before;
      after.insert(after.begin() + 6, "K111");
      reloadMatches(after);
      break;
    }
    sawFailure = true;
    EXPECT_EQ(position, -1);
    EXPECT_TRUE(c.boxes.count(lastErrorBoxShown)) << "box " << lastErrorBoxShown;
    EXPECT_EQ(itemStore.itemCount, kItems);
    EXPECT_EQ(words(), wordsBefore);
    EXPECT_EQ(meaningful(kItems), dataBefore);
    EXPECT_EQ(get("PQDTOOL.TMK"), markBefore);
    reloadMatches(before);
  }
  EXPECT_TRUE(sawFailure);
}

TEST_P(StoreFaultTest, UpdateStoresAllOrNothing) {
  bool sawFailure = false;
  for (int n = 1; n < 40; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    openFixture();
    const std::vector<std::string> before = shown();
    const Bytes dataBefore = meaningful(kItems);
    arm(n);
    ItemBuffer edited = buffer("K999");
    int position = updateItem(&edited, 0, 3);
    dosClearFaults();
    int shownBoxes = takeBoxes();
    std::vector<std::string> after = before;
    after.erase(after.begin() + 3);
    after.push_back("K999");
    if (position == -1) {
      sawFailure = true;
      EXPECT_GE(shownBoxes, 1);
      EXPECT_TRUE(GetParam().boxes.count(lastErrorBoxShown));
      EXPECT_EQ(shown(), before);
      EXPECT_EQ(meaningful(kItems), dataBefore);
      reloadMatches(before);
      continue;
    }
    // Stored: the record holds the new text; only the mark file may lag.
    EXPECT_EQ(position, kItems - 1);
    EXPECT_EQ(shown(), after);
    if (shownBoxes == 0) {
      reloadMatches(after);
      break;
    }
    sawFailure = true;
    EXPECT_EQ(saveStore(), 0) << "the save brings the mark file up to date";
    reloadMatches(after);
  }
  EXPECT_TRUE(sawFailure);
}

TEST_P(StoreFaultTest, DeleteRemovesAllOrNothing) {
  bool sawFailure = false;
  for (int n = 1; n < 40; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    openFixture();
    const std::vector<std::string> before = shown();
    std::vector<std::string> after = before;
    after.erase(after.begin() + 20);
    arm(n);
    int result = deleteItem(20);  // record 40: the last record moves into its slot
    dosClearFaults();
    int shownBoxes = takeBoxes();
    if (result == -1) {
      sawFailure = true;
      EXPECT_TRUE(GetParam().boxes.count(lastErrorBoxShown));
      EXPECT_EQ(shown(), before);
      reloadMatches(before);
      continue;
    }
    // Done, though a late write may have failed: nothing says it failed,
    // and the save finishes it.
    EXPECT_EQ(shown(), after);
    EXPECT_EQ(shownBoxes, 0);
    EXPECT_EQ(saveStore(), 0);
    reloadMatches(after);
  }
  // The records are in memory: a read fails only where the delete is done.
  EXPECT_TRUE(sawFailure || GetParam().operation == kDosOpRead);
}

TEST_P(StoreFaultTest, FailedSaveKeepsTheModeUsable) {
  bool sawFailure = false;
  for (int n = 1; n < 40; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    openFixture();
    ASSERT_EQ(deleteItem(0), 0);  // something for the compaction to do
    std::vector<std::string> expected = shown();
    arm(n);
    int result = saveStore();
    int shownBoxes = takeBoxes();
    dosClearFaults();
    if (shownBoxes == 0) {
      EXPECT_EQ(result, 0);
      reloadMatches(expected);
      break;
    }
    sawFailure = true;
    EXPECT_TRUE(GetParam().boxes.count(lastErrorBoxShown));
    if (result == 0) {
      // Only a page read for the cache failed; the save did all it had to.
      EXPECT_EQ(lastErrorBoxShown, 3);
      reloadMatches(expected);
      continue;
    }
    // The mode stays open and goes on working.
    EXPECT_GE(append("K111"), 0);
    expected.insert(std::upper_bound(expected.begin(), expected.end(), std::string("K111")), "K111");
    EXPECT_EQ(saveStore(), 0);
    reloadMatches(expected);
  }
  if (GetParam().operation == kDosOpRead) {
    // The records are held in memory: this save reads nothing from the disk.
    EXPECT_FALSE(sawFailure);
  } else {
    EXPECT_TRUE(sawFailure);
  }
}

TEST_P(StoreFaultTest, DeleteUnmarkedIsDoneOrUndone) {
  bool sawFailure = false;
  bool sawLateFault = false;
  for (int n = 1; n < 120; ++n) {
    SCOPED_TRACE("call " + std::to_string(n));
    openFixture();
    const std::vector<std::string> before = shown();
    const std::vector<std::string> kept = {before[7]};
    const int fired = dosFaultsFired();
    arm(n);
    int result = deleteUnmarkedItems();
    const bool met = dosFaultsFired() != fired;
    dosClearFaults();
    int shownBoxes = takeBoxes();
    if (result == -1) {
      // The mark file could not forget the dropped items: shown, and
      // nothing has changed, in memory or on the disk.
      sawFailure = true;
      EXPECT_TRUE(GetParam().boxes.count(lastErrorBoxShown));
      EXPECT_EQ(itemStore.usable, 1);
      EXPECT_EQ(shown(), before);
      reloadMatches(before);
      continue;
    }
    // Done, though a later step (the compaction, the save, the reload) may
    // have failed: nothing says it failed, and the store is loaded with the
    // kept item.
    sawLateFault = sawLateFault || met;
    EXPECT_EQ(shownBoxes, 0);
    EXPECT_EQ(itemStore.usable, 1);
    EXPECT_EQ(shown(), kept);
    reloadMatches(kept);
    if (!met) {
      break;
    }
  }
  EXPECT_TRUE(sawLateFault);
  // The records are in memory: a read fails only once the delete is done.
  EXPECT_TRUE(sawFailure || GetParam().operation == kDosOpRead);
}

// Business cards in the secret area: a fault anywhere in an append, an
// update or a delete leaves every group head flag right, in memory and in the
// mark file, and the records scrambled as before.
TEST_P(StoreFaultTest, GroupHeadsSurviveEveryFault) {
  const uint8_t key = 0x91;
  setSecretSwitch(1);
  setScrambleKey(key);
  // Employers A, B, C in turn; the records lie in file order, the index
  // orders them by employer, then name.  With 40 cards the neighbours whose
  // texts decide the flags lie in pages the search does not leave cached.
  constexpr int kCards = 40;
  std::vector<std::string> cards;
  for (int i = 0; i < kCards; ++i) {
    cards.push_back(std::string(1, static_cast<char>('A' + i % 3)) + "|" + std::to_string(100 + i));
  }
  std::vector<uint16_t> order;
  for (int employer = 0; employer < 3; ++employer) {
    for (int i = employer; i < kCards; i += 3) {
      order.push_back(static_cast<uint16_t>((i + 1) | (i == employer ? kHead : 0)));
    }
  }
  const ItemBuffer newHead = buffer("B|050");  // before B's head: takes the flag over
  const ItemBuffer moved = buffer("C|050");    // the head of A moves to the front of C
  for (int operation = 0; operation < 3; ++operation) {
    for (int n = 1; n < 40; ++n) {
      SCOPED_TRACE("operation " + std::to_string(operation) + ", call " + std::to_string(n));
      put("PQD@SEC.BSI", scrambled(join({records(cards), endRecord(key)}), key));
      put("PQD@SEC.BMK", markFile(order));
      ASSERT_GT(open(kStoreBusinessCards, "PQD@SEC.BSI", "PQD@SEC.BMK"), 0);
      takeBoxes();
      arm(n);
      if (operation == 0) {
        appendItem(&newHead, 0, kCardItemLimit);
      } else if (operation == 1) {
        updateItem(&moved, 0, 0);
      } else {
        deleteItem(14);  // the head of B
      }
      dosClearFaults();
      int shownBoxes = takeBoxes();
      const std::vector<std::string> inMemory = shown();
      const std::vector<uint16_t> wordsInMemory = words();
      for (size_t p = 0; p < inMemory.size(); ++p) {
        bool head = p == 0 || inMemory[p][0] != inMemory[p - 1][0];
        EXPECT_EQ(groupHeadFlag(static_cast<int>(p)), head ? 1 : 0) << "position " << p;
      }
      saveStore();
      closeStore();
      takeBoxes();
      ASSERT_GE(open(kStoreBusinessCards, "PQD@SEC.BSI", "PQD@SEC.BMK"), 0);
      EXPECT_EQ(takeBoxes(), 0);
      EXPECT_EQ(shown(), inMemory);
      EXPECT_EQ(words(), wordsInMemory);
      closeStore();
      if (shownBoxes == 0) {
        break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase> &param) {
                           std::string name = param.param.name;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

// A new item's record and the end record behind it are written whole: the
// page they fall in is read only to keep it cached, and a failure of that
// read is no failure of the store.  The page is not cached when the data set
// is new, or when the items fill the two pages the load caches.
TEST_F(StoreTest, APageThatCannotBeReadDoesNotFailAWholeRecordWrite) {
  struct Case {
    const char *name;
    int kind;
    int items;
    int error;
  };
  const Case kCases[] = {
      {"new telephone directory, read error", kStoreCards, 0, kDosGeneralFailure},
      {"two full pages of telephone items, drive not ready", kStoreCards, 34, kFaultNotReady},
      {"new schedule, read error", kStoreSchedule, 0, kDosGeneralFailure},
  };
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    const bool schedule = c.kind == kStoreSchedule;
    const char *data = schedule ? "PQDTOOL.SCH" : "PQDTOOL.TEL";
    const char *mark = schedule ? "PQDTOOL.SMK" : "PQDTOOL.TMK";
    std::vector<std::string> names;
    for (int i = 0; i < c.items; ++i) {
      names.push_back("K" + std::to_string(100 + i));
    }
    if (c.items > 0) {
      std::vector<uint16_t> order;
      for (int i = 0; i < c.items; ++i) {
        order.push_back(static_cast<uint16_t>(i + 1));
      }
      put(data, join({records(names), endRecord()}));
      put(mark, markFile(order));
    }
    ASSERT_GE(open(c.kind, data, mark), 0);
    takeBoxes();
    const int fired = dosFaultsFired();
    dosAddFault("*", kDosOpRead, 1, c.error, false);
    int result = 0;
    if (schedule) {
      ItemBuffer text = buffer("NEW ITEM");
      LineLengths lines{};
      ScheduleItem values;
      values.date = Date{1995, 5, 4};
      result = insertScheduleItem(&text, &lines, values);
    } else {
      result = append("K999", 1);
    }
    dosClearFaults();
    EXPECT_EQ(dosFaultsFired(), fired + 1) << "the page was not read";
    EXPECT_EQ(takeBoxes(), 0);
    EXPECT_GE(result, 0);
    names.push_back(schedule ? "NEW ITEM" : "K999");
    EXPECT_EQ(shown(), names);
    closeStore();
    ASSERT_GE(open(c.kind, data, mark), 0);
    EXPECT_EQ(shown(), names);
    EXPECT_EQ(takeBoxes(), 0);
    closeStore();
  }
}

struct LoadFaultCase {
  const char *name;
  const char *file;
  int operation;
  int error;
  int result;
  int box;
  bool programEnds;
};

TEST_F(StoreTest, LoadFailuresAreReportedAndLeaveTheUsersFilesAlone) {
  const LoadFaultCase cases[] = {
      {"data file path not found", "PQDTOOL.TEL", kDosOpOpen, kDosPathNotFound, -3, 8, false},
      {"data file not ready", "PQDTOOL.TEL", kDosOpOpen, kFaultNotReady, -3, 1, false},
      {"data file write protected", "PQDTOOL.TEL", kDosOpOpen, kFaultWriteProtect, -3, 2, false},
      {"data file denied", "PQDTOOL.TEL", kDosOpOpen, kDosAccessDenied, 0, -1, true},
      {"mark file denied", "PQDTOOL.TMK", kDosOpOpen, kDosAccessDenied, 0, -1, true},
      {"mark file read error", "PQDTOOL.TMK", kDosOpRead, kDosGeneralFailure, -1, 3, false},
      {"data file read error", "PQDTOOL.TEL", kDosOpRead, kDosGeneralFailure, -1, 3, false},
  };
  const Bytes data = join({records({"A", "B"}), endRecord()});
  const Bytes mark = markFile({1, 2});
  for (const LoadFaultCase &c : cases) {
    SCOPED_TRACE(c.name);
    put("PQDTOOL.TEL", data);
    put("PQDTOOL.TMK", mark);
    lastErrorBoxShown = -1;
    dosAddFault(c.file, c.operation, 1, c.error, false);
    bool ended = false;
    int result = 0;
    try {
      setStoreKind(kStoreCards);
      setStorePaths("PQDTOOL.TEL", "PQDTOOL.TMK");
      initStore();
      result = loadStore();
    } catch (const ProgramEnded &end) {
      ended = true;
      EXPECT_EQ(end.code, 1);
      installCriticalErrorHandling();
      enterGraphicsMode();
    }
    dosClearFaults();
    EXPECT_EQ(ended, c.programEnds);
    if (!c.programEnds) {
      EXPECT_EQ(result, c.result);
      EXPECT_EQ(lastErrorBoxShown, c.box);
      // A store that could not be loaded writes nothing.
      takeBoxes();
      EXPECT_EQ(append("C"), -1);
      EXPECT_EQ(lastErrorBoxShown, 4);
    }
    closeStore();
    EXPECT_EQ(get("PQDTOOL.TEL"), data);
    EXPECT_EQ(get("PQDTOOL.TMK"), mark);
    resetDos();
    dosSetDataDirectory(root.c_str());
    takeBoxes();
  }
}

// An open that says "not found" of a file that is there (a disk that
// answered wrongly, a rename by another program at that moment) must not
// lead to a create that empties it: the load goes on with the file.
TEST_F(StoreTest, AnOpenThatMissesAFileThatIsThereEmptiesNothing) {
  const Bytes data = join({records({"A", "B"}), endRecord()});
  const Bytes mark = markFile({1, 2 | kMark});
  for (const char *file : {"PQDTOOL.TEL", "PQDTOOL.TMK"}) {
    SCOPED_TRACE(file);
    put("PQDTOOL.TEL", data);
    put("PQDTOOL.TMK", mark);
    const int fired = dosFaultsFired();
    dosAddFault(file, kDosOpOpen, 1, kDosFileNotFound, false);
    setStoreKind(kStoreCards);
    setStorePaths("PQDTOOL.TEL", "PQDTOOL.TMK");
    initStore();
    EXPECT_GE(loadStore(), 0);
    EXPECT_EQ(dosFaultsFired(), fired + 1);
    dosClearFaults();
    EXPECT_EQ(itemStore.itemCount, 2);
    closeStore();
    EXPECT_EQ(get("PQDTOOL.TEL"), data);
    EXPECT_EQ(get("PQDTOOL.TMK"), mark);
  }
}

struct CreateFaultCase {
  const char *name;
  const char *file;
  int error;
  int box;
  bool programEnds;
};

// A mode started on a directory without its files creates both; a create
// that fails shows its message and leaves nothing behind.
TEST_F(StoreTest, FailedCreatesAreReportedAndLeaveNoFiles) {
  const CreateFaultCase cases[] = {
      {"data file path not found", "PQDTOOL.TEL", kDosPathNotFound, 8, false},
      {"data file not ready", "PQDTOOL.TEL", kFaultNotReady, 1, false},
      {"data file write protected", "PQDTOOL.TEL", kFaultWriteProtect, 2, false},
      {"data file denied", "PQDTOOL.TEL", kDosAccessDenied, -1, true},
      {"mark file not ready", "PQDTOOL.TMK", kFaultNotReady, 1, true},
      {"mark file denied", "PQDTOOL.TMK", kDosAccessDenied, -1, true},
  };
  for (const CreateFaultCase &c : cases) {
    SCOPED_TRACE(c.name);
    lastErrorBoxShown = -1;
    dosAddFault(c.file, kDosOpCreate, 1, c.error, false);
    bool ended = false;
    int result = 0;
    try {
      setStoreKind(kStoreCards);
      setStorePaths("PQDTOOL.TEL", "PQDTOOL.TMK");
      initStore();
      result = loadStore();
    } catch (const ProgramEnded &end) {
      ended = true;
      EXPECT_EQ(end.code, 1);
      installCriticalErrorHandling();
      enterGraphicsMode();
    }
    dosClearFaults();
    EXPECT_EQ(ended, c.programEnds);
    EXPECT_EQ(lastErrorBoxShown, c.box);
    if (!ended) {
      EXPECT_EQ(result, -3);
    }
    closeStore();
    EXPECT_FALSE(exists("PQDTOOL.TMK"));
    if (!ended) {
      EXPECT_FALSE(exists("PQDTOOL.TEL"));
    }
    std::filesystem::remove(root / "PQDTOOL.TEL");
    resetDos();
    dosSetDataDirectory(root.c_str());
    takeBoxes();
  }
}

// Leaving a mode makes the data set durable; a flush that fails is a failed
// save, and the mode stays open with nothing lost.
TEST_F(StoreTest, FailedFlushFailsTheSave) {
  for (const char *file : {"PQDTOOL.TEL", "PQDTOOL.TMK"}) {
    SCOPED_TRACE(file);
    put("PQDTOOL.TEL", join({records({"B", "A", "C"}), endRecord()}));
    put("PQDTOOL.TMK", markFile({2, 1, 3}));
    ASSERT_EQ(open(), 3);
    ASSERT_EQ(deleteItem(1), 0);
    takeBoxes();
    lastErrorBoxShown = -1;
    dosAddFault(file, kDosOpCommit, 1, kDosGeneralFailure, false);
    EXPECT_EQ(saveStore(), -1);
    dosClearFaults();
    EXPECT_EQ(lastErrorBoxShown, 4);
    EXPECT_EQ(takeBoxes(), 1);
    EXPECT_GE(append("D"), 0);
    EXPECT_EQ(saveStore(), 0);
    closeStore();
    ASSERT_EQ(open(), 3);
    EXPECT_EQ(shown(), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(takeBoxes(), 0);
    closeStore();
  }
}

TEST_F(StoreTest, NewMarkFileThatDoesNotFitIsDiskFull) {
  dosAddFault("PQDTOOL.TMK", kDosOpWrite, 1, kFaultShortWrite, false);
  setStoreKind(kStoreCards);
  setStorePaths("PQDTOOL.TEL", "PQDTOOL.TMK");
  initStore();
  EXPECT_EQ(loadStore(), -2);
  EXPECT_EQ(takeBoxes(), 0) << "the caller shows DISK FULL";
  closeStore();
  EXPECT_FALSE(exists("PQDTOOL.TEL"));
  EXPECT_FALSE(exists("PQDTOOL.TMK"));
}

TEST_F(StoreTest, LoadStorePairShowsDiskFullOnceAndLeavesNoFilesBehind) {
  dosAddFault("PQDTOOL.TMK", kDosOpWrite, 1, kFaultShortWrite, false);
  setStoreKind(kStoreCards);
  setStorePaths("PQDTOOL.TEL", "PQDTOOL.TMK");
  EXPECT_EQ(loadStorePair(), -1);
  EXPECT_EQ(takeBoxes(), 1);
  EXPECT_EQ(lastErrorBoxShown, 7);
  EXPECT_EQ(itemStore.usable, 0);
  EXPECT_FALSE(exists("PQDTOOL.TEL"));
  EXPECT_FALSE(exists("PQDTOOL.TMK"));
}

TEST_F(StoreTest, LoadStorePairReadsTheKeysOfTheScheduleAndStartsTheDeletionCountAgain) {
  put("PQDTOOL.SCH", join({records({"B", "A"}), endRecord()}));
  put("PQDTOOL.SMK", scheduleMark({{26, 3, 1, 2}, {26, 3, 2, 1}}));
  itemStore.modifiedCount = 5;
  setStoreKind(kStoreSchedule);
  setStorePaths("PQDTOOL.SCH", "PQDTOOL.SMK");
  ASSERT_EQ(loadStorePair(), 0);
  EXPECT_EQ(takeBoxes(), 0);
  EXPECT_EQ(itemStore.modifiedCount, 0);
  ASSERT_EQ(itemStore.itemCount, 2);
  EXPECT_EQ(recordNumber(0), 2);
  EXPECT_EQ(recordNumber(1), 1);
  closeStore();
}

TEST_F(StoreTest, MissingMarkDirectoryEndsTheProgramAfterItsMessage) {
  std::filesystem::create_directory(root / "D");
  setStoreKind(kStoreCards);
  setStorePaths("D\\PQDTOOL.TEL", "NODIR\\PQDTOOL.TMK");
  initStore();
  EXPECT_THROW(loadStore(), ProgramEnded);
  installCriticalErrorHandling();
  enterGraphicsMode();
  EXPECT_EQ(lastErrorBoxShown, 8);
}

}  // namespace
