// The item store on a real temporary directory: the bytes it writes, the
// pairs of files it loads, the order it keeps, and the page cache.
#include <unistd.h>

#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

// Serves both as the scramble key and as the last byte of the end record. The scramble loop stops
// before byte 383 of a record, which has no next byte to add, so this byte reads 0x3C on disk as
// in memory.
const uint8_t kKey = 0x3C;

// Opening with no files creates both: an empty data file and a mark file of 30002 zero bytes. With
// no items stored, both must be gone again after the save and close.
TEST_F(StoreTest, EmptyDataSetComesAndGoesWithoutTrace) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(get("PQDTOOL.TEL"), Bytes());
  EXPECT_EQ(get("PQDTOOL.TMK"), Bytes(30002, 0));
  EXPECT_EQ(saveStore(), 0);
  closeStore();
  EXPECT_FALSE(exists("PQDTOOL.TEL"));
  EXPECT_FALSE(exists("PQDTOOL.TMK"));
  EXPECT_EQ(takeBoxes(), 0);
}

TEST_F(StoreTest, EveryAppendLeavesExactFilesBehind) {
  ASSERT_EQ(open(), 0);
  // The result of an append is the display position, not the record number. BOB gets 0, ALICE also
  // gets 0 because she sorts before him, and CAROL goes behind both at 2.
  EXPECT_EQ(append("BOB|123"), 0);
  EXPECT_EQ(get("PQDTOOL.TEL"), join({record("BOB|123"), endRecord()}));
  EXPECT_EQ(get("PQDTOOL.TMK"), markFile({1}));
  EXPECT_EQ(append("ALICE|456", 1), 0);
  EXPECT_EQ(append("CAROL"), 2);
  const Bytes data = join({records({"BOB|123", "ALICE|456", "CAROL"}), endRecord()});
  // Records stay in the order they were appended and only the index is sorted. ALICE is record 2
  // and was appended with mark 1, so her word is 0x8000 | 2 = 0x8002, ahead of BOB's 1 and CAROL's
  // 3.
  const Bytes mark = markFile({kMark | 2, 1, 3});
  // Written through at once: the files are complete before any save.
  EXPECT_EQ(get("PQDTOOL.TEL"), data);
  EXPECT_EQ(get("PQDTOOL.TMK"), mark);
  EXPECT_EQ(saveStore(), 0);
  closeStore();
  EXPECT_EQ(get("PQDTOOL.TEL"), data);
  EXPECT_EQ(get("PQDTOOL.TMK"), mark);
  EXPECT_EQ(takeBoxes(), 0);
}

TEST_F(StoreTest, SecretRecordsAreScrambledOnDiskAndPlainInMemory) {
  setSecretSwitch(1);
  setScrambleKey(kKey);
  ASSERT_EQ(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 0);
  append("ZED|1");
  append("AMY|2");
  const Bytes plain = join({records({"ZED|1", "AMY|2"}), endRecord(kKey)});
  EXPECT_EQ(get("PQD@SEC.TEL"), scrambled(plain, kKey));
  EXPECT_EQ(get("PQD@SEC.TMK"), markFile({2, 1}));
  EXPECT_EQ(shown(), (std::vector<std::string>{"AMY|2", "ZED|1"}));
  // After a save the end record still carries the key as the stamp.
  EXPECT_EQ(saveStore(), 0);
  // Two items and the end record make three records, so the stamp is byte 3 * 384 - 1 = 1151 of
  // the file.
  EXPECT_EQ(get("PQD@SEC.TEL")[3 * 384 - 1], kKey);
  closeStore();
  // A fresh load unscrambles what it reads.
  ASSERT_EQ(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 2);
  EXPECT_EQ(shown(), (std::vector<std::string>{"AMY|2", "ZED|1"}));
  EXPECT_EQ(itemStore.repaired, 0);
}

TEST_F(StoreTest, LoadsAPairBuiltByHandAndWritesNothing) {
  const Bytes data = join({records({"MEYER|555", "ADAMS|111", "KING|333"}), endRecord(), record("LEFTOVER")});
  // Count and three words take 2 + 3 * 2 = 8 bytes, followed by 100 filler bytes. A mark file much
  // shorter than 30002 bytes must therefore load without a repair.
  const Bytes mark = join({markFile({2, kMark | 3, 1}, 8), Bytes(100, 0x5A)});
  put("PQDTOOL.TEL", data);
  put("PQDTOOL.TMK", mark);
  EXPECT_EQ(open(), 3);
  EXPECT_EQ(itemStore.itemCount, 3);
  // The words 2, 0x8003, 1 pick ADAMS (record 2), KING (record 3) and MEYER (record 1).
  EXPECT_EQ(shown(), (std::vector<std::string>{"ADAMS|111", "KING|333", "MEYER|555"}));
  EXPECT_EQ(markFlag(0), 0);
  EXPECT_EQ(markFlag(1), 1);
  // The mark bit is not part of the number: word 0x8003 gives record 3.
  EXPECT_EQ(recordNumber(1), 3);
  EXPECT_EQ(saveStore(), 0);
  closeStore();
  // Bytes behind the end record and behind the index mean nothing and stay.
  EXPECT_EQ(get("PQDTOOL.TEL"), data);
  EXPECT_EQ(get("PQDTOOL.TMK"), mark);
  EXPECT_EQ(itemStore.repaired, 0);
  EXPECT_EQ(takeBoxes(), 0);
}

TEST_F(StoreTest, EqualKeysGoAfterTheOlderItems) {
  ASSERT_EQ(open(), 0);
  EXPECT_EQ(append("SMITH|1"), 0);
  EXPECT_EQ(append("SMITH|2"), 1);
  EXPECT_EQ(append("SMITH|0"), 2);  // only the first field orders
  // A key that is the beginning of another sorts first, so SMIT goes ahead of all the SMITH items.
  EXPECT_EQ(append("SMIT|9"), 0);
  EXPECT_EQ(append("smith"), 4);  // small letters after capitals
  EXPECT_EQ(shown(), (std::vector<std::string>{"SMIT|9", "SMITH|1", "SMITH|2", "SMITH|0", "smith"}));
}

TEST_F(StoreTest, BusinessCardsOrderByEmployerThenNameAndKeepGroupHeads) {
  ASSERT_EQ(open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"), 0);
  append("ACME|ZED");
  append("ACME|BOB");
  append("BETA|AL");
  append("ACME|BOB|2");  // equal employer and name: after the older card
  append("ACME|ABE");    // sorts before the head: becomes the head
  EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|ABE", "ACME|BOB", "ACME|BOB|2", "ACME|ZED", "BETA|AL"}));
  // Record numbers follow the appends: ZED 1, BOB 2, AL 3, the second BOB 4, ABE 5. The first card
  // of each employer carries the 0x4000 bit, so ABE has taken it over from BOB, who had it from
  // ZED.
  EXPECT_EQ(words(), (std::vector<uint16_t>{kHead | 5, 2, 4, 1, kHead | 3}));
  EXPECT_EQ(get("PQDTOOL.BMK"), markFile({kHead | 5, 2, 4, 1, kHead | 3}));
  // Editing the employer of BETA's only card removes that group.
  ItemBuffer edited = buffer("ACME|CY");
  // The arguments after the buffer are the new mark and the display position. Record 3 moves from
  // position 4 to 3, between the second BOB and ZED, and loses its head bit because ABE already
  // heads ACME.
  EXPECT_EQ(updateItem(&edited, 0, 4), 3);
  EXPECT_EQ(words(), (std::vector<uint16_t>{kHead | 5, 2, 4, 3, 1}));
  // Deleting the head of the group hands the flag on.
  EXPECT_EQ(deleteItem(0), 0);
  EXPECT_EQ(groupHeadFlag(0), 1);
  EXPECT_EQ(shown(), (std::vector<std::string>{"ACME|BOB", "ACME|BOB|2", "ACME|CY", "ACME|ZED"}));
}

// One edit of the items A B C D, with the display order and index words expected after it.
struct UpdateCase {
  const char *name;
  int position;
  const char *newText;
  // Counted after the entry has left its old place: A edited to E ends at 3 behind B, C and D, not
  // at 4.
  int newPosition;
  std::vector<std::string> order;
  // Written without the mark bit, which the test adds at newPosition since every edit passes mark
  // 1.
  std::vector<uint16_t> words;
};

TEST_F(StoreTest, UpdateMovesTheEntryAndRewritesTheRecordInPlace) {
  const UpdateCase cases[] = {
      {"to the end", 0, "E", 3, {"B", "C", "D", "E"}, {2, 3, 4, 1}},
      {"to the front", 3, "0", 0, {"0", "A", "B", "C"}, {4, 1, 2, 3}},
      {"stays where it is", 1, "BB", 1, {"A", "BB", "C", "D"}, {1, 2, 3, 4}},
      {"one place on", 1, "CC", 2, {"A", "C", "CC", "D"}, {1, 3, 2, 4}},
  };
  for (const UpdateCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs fresh files, because the previous one left its edited record and a copy
    // behind the end record.
    put("PQDTOOL.TEL", join({records({"A", "B", "C", "D"}), endRecord()}));
    put("PQDTOOL.TMK", markFile({1, 2, 3, 4}));
    ASSERT_EQ(open(), 4);
    ItemBuffer edited = buffer(c.newText);
    EXPECT_EQ(updateItem(&edited, 1, c.position), c.newPosition);
    EXPECT_EQ(shown(), c.order);
    std::vector<std::string> inFile = {"A", "B", "C", "D"};
    // The display position can index the file's records here only because the starting index is 1,
    // 2, 3, 4. The edit changes the record's place in the index but not its slot in the file.
    inFile[c.position] = c.newText;
    std::vector<uint16_t> expected = c.words;
    expected[c.newPosition] |= kMark;
    // The new text passed through the slot behind the end record, where its
    // copy stays without meaning.
    EXPECT_EQ(get("PQDTOOL.TEL"), join({records(inFile), endRecord(), record(c.newText)}));
    EXPECT_EQ(get("PQDTOOL.TMK"), markFile(expected));
    closeStore();
  }
}

// One delete from four items. The position is in display order, while dataAfter is in file order.
struct DeleteCase {
  const char *name;
  int position;
  std::vector<std::string> dataAfter;  // records 1 .. N-1
  std::vector<uint16_t> mark;
};

TEST_F(StoreTest, DeleteKeepsTheDataFileDense) {
  const DeleteCase cases[] = {
      {"the last record moves nothing", 2, {"A", "B", "D"}, {1, 2, 3}},
      {"another record takes the last one's place", 0, {"C", "B", "D"}, {2, 1, 3}},
  };
  for (const DeleteCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Display order A B C D, records A=1 B=2 D=3 C=4.
    const Bytes oldMark = markFile({1, 2, 4, 3});
    // C and D are swapped in the file so that position and record number differ. Position 2 is C
    // in record 4, the last one, so nothing moves. Deleting A frees slot 1, record 4 moves there,
    // and C's word changes from 4 to 1.
    put("PQDTOOL.TEL", join({records({"A", "B", "D", "C"}), endRecord()}));
    put("PQDTOOL.TMK", oldMark);
    ASSERT_EQ(open(), 4);
    EXPECT_EQ(deleteItem(c.position), 0);
    // On the disk at once: the freed last slot holds the end record, the
    // old end record stays behind it, only the front of the mark file is
    // rewritten (its old last word stays behind the new front).
    const Bytes data = join({records(c.dataAfter), endRecord(), endRecord()});
    // The new front is the count and three words, 2 + 3 * 2 = 8 bytes. The old fourth word, 3,
    // stays at bytes 8 and 9, where the count of 3 no longer reaches.
    const Bytes mark = rewritten(oldMark, markFile(c.mark), 8);
    EXPECT_EQ(get("PQDTOOL.TEL"), data);
    EXPECT_EQ(get("PQDTOOL.TMK"), mark);
    EXPECT_EQ(saveStore(), 0);
    EXPECT_EQ(get("PQDTOOL.TEL"), data);
    EXPECT_EQ(get("PQDTOOL.TMK"), mark);
    closeStore();
  }
}

// Once its only item is deleted, a set that had files on disk ends like one that never held
// anything.
TEST_F(StoreTest, DeletingTheLastItemLeavesNoFiles) {
  ASSERT_EQ(open(), 0);
  append("ONLY");
  EXPECT_EQ(deleteItem(0), 0);
  EXPECT_EQ(saveStore(), 0);
  closeStore();
  EXPECT_FALSE(exists("PQDTOOL.TEL"));
  EXPECT_FALSE(exists("PQDTOOL.TMK"));
}

TEST_F(StoreTest, DeleteUnmarkedKeepsMarkedItemsInSlotsOneToN) {
  // A and C go, leaving three items that must fill slots 1 to 3. B already sits in slot 2, while D
  // and E in slots 4 and 5 have to move down.
  const Bytes oldMark = markFile({1, kMark | 2, 3, kMark | 4, kMark | 5});
  put("PQDTOOL.TEL", join({records({"A", "B", "C", "D", "E"}), endRecord()}));
  put("PQDTOOL.TMK", oldMark);
  ASSERT_EQ(open(), 5);
  EXPECT_EQ(deleteUnmarkedItems(), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"B", "D", "E"}));
  // D leaves the end record's slot first (into A's), then E fills C's; the
  // copy of E behind the end record means nothing.
  EXPECT_EQ(get("PQDTOOL.TEL"), join({records({"D", "B", "E"}), endRecord(), record("E"), endRecord()}));
  // The display order B, D, E now points to records 2, 1 and 3. The survivors keep their marks,
  // and only the 8 bytes of count and three words are rewritten.
  EXPECT_EQ(get("PQDTOOL.TMK"), rewritten(oldMark, markFile({kMark | 2, kMark | 1, kMark | 3}), 8));
  EXPECT_EQ(itemStore.modifiedCount, 0);
  EXPECT_EQ(itemStore.usable, 1);
}

TEST_F(StoreTest, DeleteUnmarkedHandsGroupHeadsOn) {
  // Both heads, X|A and Y|A, are unmarked and go. The bit must pass to the next surviving card of
  // the same employer, once for each group.
  put("PQDTOOL.BSI", join({records({"X|A", "X|B", "Y|A", "Y|B"}), endRecord()}));
  put("PQDTOOL.BMK", markFile({kHead | 1, kMark | 2, kHead | 3, kMark | 4}));
  ASSERT_EQ(open(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK"), 4);
  EXPECT_EQ(deleteUnmarkedItems(), 0);
  EXPECT_EQ(shown(), (std::vector<std::string>{"X|B", "Y|B"}));
  EXPECT_EQ(groupHeadFlag(0), 1);
  EXPECT_EQ(groupHeadFlag(1), 1);
}

TEST_F(StoreTest, DeleteUnmarkedOfEverythingLeavesAnEmptyDataSet) {
  put("PQDTOOL.TEL", join({records({"A", "B"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({1, 2}));
  ASSERT_EQ(open(), 2);
  EXPECT_EQ(deleteUnmarkedItems(), 0);
  EXPECT_EQ(itemStore.itemCount, 0);
  // The files are emptied, not removed: the data file has length 0 and the mark file is all zeros
  // at full size.
  EXPECT_EQ(get("PQDTOOL.TEL"), Bytes());
  EXPECT_EQ(get("PQDTOOL.TMK"), Bytes(30002, 0));
  // The cache must not go on showing A: the place of the first item reads as an end record, all
  // 0xFF.
  EXPECT_EQ(Bytes(itemAddress(0), itemAddress(0) + 384), Bytes(384, 0xFF));
}

TEST_F(StoreTest, DataFullAtTheLimitStoresNothing) {
  ASSERT_EQ(open(), 0);
  ItemBuffer one = buffer("ONE");
  ItemBuffer two = buffer("TWO");
  // The third argument is the largest item count allowed. With a limit of 1 the first append fits
  // and the second is refused with -1 and one message box, before anything is written.
  EXPECT_EQ(appendItem(&one, 0, 1), 0);
  const Bytes data = get("PQDTOOL.TEL");
  EXPECT_EQ(appendItem(&two, 0, 1), -1);
  EXPECT_EQ(lastErrorBoxShown, 6);
  EXPECT_EQ(takeBoxes(), 1);
  EXPECT_EQ(itemStore.itemCount, 1);
  EXPECT_EQ(get("PQDTOOL.TEL"), data);
}

TEST_F(StoreTest, The15000thItemIsTheLast) {
  std::vector<uint16_t> order;
  Bytes data;
  data.reserve(15000 * 384 + 384);
  for (int i = 0; i < 14999; ++i) {
    char name[16];
    // The zero-padded numbers make text order equal to record order, so the index 1, 2, 3 and so
    // on is correctly sorted, and Z15000 goes last, at position 14999.
    std::snprintf(name, sizeof name, "N%05d", i);
    Bytes r = record(name);
    data.insert(data.end(), r.begin(), r.end());
    order.push_back(static_cast<uint16_t>(i + 1));
  }
  Bytes end = endRecord();
  data.insert(data.end(), end.begin(), end.end());
  put("PQDTOOL.TEL", data);
  put("PQDTOOL.TMK", markFile(order));
  ASSERT_GT(open(), 0);
  EXPECT_EQ(append("Z15000"), 14999);
  // At two bytes a word, 15000 items take 2 + 15000 * 2 = 30002 bytes, exactly the size of the
  // mark file.
  EXPECT_EQ(itemStore.itemCount, 15000);
  EXPECT_EQ(takeBoxes(), 0);
  EXPECT_EQ(append("Z15001"), -1);
  EXPECT_EQ(lastErrorBoxShown, 6);
  EXPECT_EQ(itemStore.itemCount, 15000);
  // 15000 items and the end record; the refused item has left nothing behind.
  EXPECT_EQ(get("PQDTOOL.TEL").size(), 15001u * 384);
}

TEST_F(StoreTest, TheScheduleHoldsAtMost2500Items) {
  std::vector<Key> keys;
  Bytes data;
  for (int i = 0; i < 2500; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "S%04d", i);
    Bytes r = record(name);
    data.insert(data.end(), r.begin(), r.end());
    // A schedule key takes 12 bytes, so 2500 of them fill 2 + 2500 * 12 = 30002 bytes, the same
    // size that holds 15000 plain words. The dates are all equal and only the record numbers
    // differ.
    keys.push_back({126, 1, 1, static_cast<uint16_t>(i + 1)});
  }
  Bytes end = endRecord();
  data.insert(data.end(), end.begin(), end.end());
  const Bytes mark = scheduleMark(keys);
  put("PQDTOOL.SCH", data);
  put("PQDTOOL.SMK", mark);
  // 2500 keys fill the index: a sound pair, loaded as it is.
  ASSERT_GT(open(kStoreSchedule, "PQDTOOL.SCH", "PQDTOOL.SMK"), 0);
  EXPECT_EQ(itemStore.itemCount, 2500);
  EXPECT_EQ(itemStore.repaired, 0);
  EXPECT_EQ(takeBoxes(), 0);
  // One more is DATA FULL, whatever limit the caller passes.
  ItemBuffer more = buffer("S2500");
  EXPECT_EQ(appendItem(&more, 0, kCardItemLimit), -1);
  EXPECT_EQ(lastErrorBoxShown, 6);
  EXPECT_EQ(itemStore.itemCount, 2500);
  EXPECT_EQ(get("PQDTOOL.SCH"), data);
  EXPECT_EQ(get("PQDTOOL.SMK"), mark);
}

TEST_F(StoreTest, PagesLiveInSlotPageModTwo) {
  std::vector<std::string> names;
  std::vector<uint16_t> order;
  // With the index in file order, display position and record agree, so names can be looked up by
  // position. 60 items are enough for page 2, which starts at 34 or 38.
  for (int i = 0; i < 60; ++i) {
    names.push_back("R" + std::to_string(100 + i));
    order.push_back(static_cast<uint16_t>(i + 1));
  }
  for (int functionKeys : {1, 0}) {
    SCOPED_TRACE(functionKeys);
    // Set before opening, since the page size checked below depends on it: 17 records with the
    // function keys shown, 19 without.
    systemSettings.functionKeyDisplay = static_cast<int16_t>(functionKeys);
    put("PQDTOOL.TEL", join({records(names), endRecord()}));
    put("PQDTOOL.TMK", markFile(order));
    ASSERT_GT(open(), 0);
    int perPage = functionKeys == 1 ? 17 : 19;
    EXPECT_EQ(itemStore.recordsPerPage, perPage);
    EXPECT_EQ(itemAddress(perPage), frameState.pageCache + perPage * 384) << "first record of page 1 in slot 1";
    // Page n goes into slot n mod 2, so an address from itemAddress holds its item only until
    // another page of the same parity is loaded.
    EXPECT_EQ(itemAddress(2 * perPage), frameState.pageCache) << "page 2 replaces page 0 in slot 0";
    EXPECT_EQ(std::string(reinterpret_cast<char *>(itemAddress(2 * perPage)), 4), names[2 * perPage]);
    // Page 2 has just taken slot 0, so page 0 must be read from the file again. Page 1 in slot 1
    // is undisturbed, as the next check shows.
    EXPECT_EQ(std::string(reinterpret_cast<char *>(itemAddress(0)), 4), "R100");
    EXPECT_EQ(std::string(reinterpret_cast<char *>(itemAddress(perPage + 1)), 4), names[perPage + 1]);
    closeStore();
  }
}

TEST_F(StoreTest, SequentialPassReadsTheFileInOrder) {
  std::vector<std::string> names;
  for (int i = 0; i < 50; ++i) {
    names.push_back("S" + std::to_string(1000 + i));
  }
  setSecretSwitch(1);
  setScrambleKey(kKey);
  put("PQD@SEC.MEM", scrambled(join({records(names), endRecord(kKey)}), kKey));
  std::vector<uint16_t> order;
  // The index runs backwards, so a pass that followed display order would return S1049 first. The
  // argument of readItemsSequential is the record's place in the file, counted from 0.
  for (int i = 50; i >= 1; --i) {
    order.push_back(static_cast<uint16_t>(i));
  }
  put("PQD@SEC.MMK", markFile(order));
  ASSERT_GT(open(kStoreCards, "PQD@SEC.MEM", "PQD@SEC.MMK"), 0);
  for (int r = 0; r < 50; ++r) {
    const uint8_t *bytes = readItemsSequential(r);
    ASSERT_EQ(Bytes(bytes, bytes + 384), record(names[r])) << r;
  }
}

// The same write must reach the file scrambled and the cache plain. If the scrambled bytes stayed
// in the cache, the next reader would get them as text.
TEST_F(StoreTest, WriteItemInTheSecretAreaKeepsTheCachePlain) {
  setSecretSwitch(1);
  setScrambleKey(kKey);
  put("PQD@SEC.TEL", scrambled(join({records({"OLD"}), endRecord(kKey)}), kKey));
  put("PQD@SEC.TMK", markFile({1}));
  ASSERT_EQ(open(kStoreCards, "PQD@SEC.TEL", "PQD@SEC.TMK"), 1);
  Bytes fresh = record("NEW|TEXT");
  // The second argument is the record counted from 0, one less than the number stored in the
  // index.
  EXPECT_EQ(writeItem(fresh.data(), 0, 384), 0);
  EXPECT_EQ(Bytes(itemAddress(0), itemAddress(0) + 384), fresh);
  EXPECT_EQ(get("PQD@SEC.TEL"), scrambled(join({fresh, endRecord(kKey)}), kKey));
}

TEST_F(StoreTest, FileChangeGivesTheNewMarkFileZerosNotTheOldIndex) {
  put("PQDTOOL.TEL", join({records({"A", "B"}), endRecord()}));
  put("PQDTOOL.TMK", markFile({kMark | 2, 1}));
  ASSERT_EQ(open(), 2);
  ASSERT_EQ(saveStore(), 0);
  ASSERT_EQ(setStorePaths("OTHER.TEL", "OTHER.TMK"), 0);
  // Setting new paths keeps the old data path, so the old set can still be closed under its own
  // name after the switch.
  EXPECT_STREQ(itemStore.previousDataPath, "PQDTOOL.TEL");
  closeOldStore();
  ASSERT_EQ(testWriteAccess(), 0);
  ASSERT_EQ(loadStore(), 0);  // no initStore: the index memory still holds the old words
  EXPECT_EQ(get("OTHER.TMK"), Bytes(30002, 0));
  EXPECT_TRUE(exists("PQDTOOL.TEL"));  // the old set had items: kept
  // The work file takes the directory of the data path; OTHER.TEL has none, so the name stands
  // alone.
  EXPECT_STREQ(itemStore.workFilePath, "PQT.TMP");
}

TEST_F(StoreTest, PathsMustFitTheirSlots) {
  EXPECT_EQ(setStorePaths("C:\\SOME\\DIR\\PQDTOOL.TEL", "C:\\SOME\\DIR\\PQDTOOL.TMK"), 0);
  EXPECT_STREQ(itemStore.workFilePath, "C:\\SOME\\DIR\\PQT.TMP");
  // The refused path has 36 characters, the accepted one above 23. After the -1 the earlier data
  // path must still be in force.
  EXPECT_EQ(setStorePaths("C:\\A\\VERY\\LONG\\DIRECTORY\\PQDTOOL.TEL", "X.TMK"), -1);
  EXPECT_STREQ(itemStore.dataPath, "C:\\SOME\\DIR\\PQDTOOL.TEL");
}

// One data path with the expected result of the write test and the number of the error box, where
// -1 means that none was shown.
struct WriteAccessCase {
  const char *name;
  const char *dataPath;
  int result;
  int box;
};

TEST_F(StoreTest, WriteAccessTestLeavesNothingAndNeverTouchesAnExistingFile) {
  std::filesystem::create_directory(root / "SUB");
  put("@dmmy", Bytes{'K', 'E', 'E', 'P'});
  // The target lies beside the temporary directory, out of reach of the cleanup in TearDown, so
  // the test removes it itself.
  const std::string outside = root.string() + "-target";
  {
    std::ofstream(outside) << "OUTSIDE";
  }
  // Creating the probe file through this link would write to the target outside the data
  // directory; the unchanged content below shows that this did not happen.
  std::filesystem::create_symlink(outside, root / "SUB" / "@dmmy");
  const WriteAccessCase cases[] = {
      {"a taken name is passed over", "PQDTOOL.TEL", 0, -1},
      {"a link is never followed", "SUB\\PQDTOOL.TEL", 0, -1},
      {"a missing directory", "NODIR\\PQDTOOL.TEL", -1, 8},
      {"a path that starts with a slash", "/ETC/PQDTOOL.TEL", -1, 8},
  };
  for (const WriteAccessCase &c : cases) {
    SCOPED_TRACE(c.name);
    lastErrorBoxShown = -1;
    // Setting a path checks only that it fits, so even the missing directory is accepted here and
    // fails first in the write test.
    ASSERT_EQ(setStorePaths(c.dataPath, "X.TMK"), 0);
    EXPECT_EQ(testWriteAccess(), c.result);
    EXPECT_EQ(lastErrorBoxShown, c.box);
  }
  EXPECT_EQ(get("@dmmy"), (Bytes{'K', 'E', 'E', 'P'}));
  std::ifstream in(outside);
  std::string content;
  in >> content;
  EXPECT_EQ(content, "OUTSIDE");
  std::filesystem::remove(outside);
  int entries = 0;
  // The iterator does not descend, so the link inside SUB is not counted. A probe file left
  // behind, or a NODIR created on the way, would raise the count above 2.
  for (const auto &entry : std::filesystem::directory_iterator(root)) {
    ++entries;
    (void)entry;
  }
  EXPECT_EQ(entries, 2) << "only @dmmy and SUB";
}

TEST_F(StoreTest, SingleFloppyMachinesFollowTheDriveLetter) {
  // Bit 0 of the equipment word says that floppy drives exist and bits 6 and 7 hold their number
  // less one, so 0x0001 is one drive and 0x0041 two. Byte 0x504 tells which letter a single drive
  // stands for, 0 for A and 1 for B. BOOK.TEL has no colon, so its B is no drive letter, and with
  // two drives the byte stays as it was.
  struct Case {
    uint16_t equipment;
    const char *path;
    uint8_t before, after;
  } cases[] = {
      {0x0001, "B:PQDTOOL.TEL", 0, 1}, {0x0001, "b:\\X.TEL", 0, 1}, {0x0001, "A:X.TEL", 1, 0},
      {0x0001, "BOOK.TEL", 1, 0},      {0x0041, "B:X.TEL", 0, 0},
  };
  for (const auto &c : cases) {
    setBiosEquipmentList(c.equipment);
    setLowMemoryByte(0x504, c.before);
    mapSingleFloppy(c.path);
    EXPECT_EQ(lowMemoryByte(0x504), c.after) << c.path;
  }
}

TEST_F(StoreTest, ScheduleKeysCarryTheRecordNumber) {
  ASSERT_EQ(open(kStoreSchedule, "PQDTOOL.SCH", "PQDTOOL.SMK"), 0);
  // The Schedule writes the record, then its key, then the mark file.
  for (uint8_t day : {9, 3}) {
    Bytes r = record("DAY " + std::to_string(day));
    // The record goes into the file while itemCount is still the old count. The count is raised
    // only when the key is in place, so the new record's number is itemCount + 1.
    ASSERT_EQ(appendRecord(r.data()), 0);
    const int position = 0;  // day 3 goes before day 9
    // Opens a gap of one 12-byte key. The ranges overlap, hence memmove; on the first pass there
    // are no keys and the length is 0.
    std::memmove(scheduleKeyAddress(position + 1), scheduleKeyAddress(position),
                 static_cast<size_t>(itemStore.itemCount - position) * 12);
    uint8_t *key = scheduleKeyAddress(position);
    const uint8_t fields[10] = {126, 5, day, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    std::memcpy(key, fields, 10);
    // The ten bytes copied above leave bytes 10 and 11 of the key to the record number.
    setRecordNumber(position, itemStore.itemCount + 1);
    ++itemStore.itemCount;
    ASSERT_EQ(writeScheduleIndexFile(), 0);
  }
  EXPECT_EQ(get("PQDTOOL.SMK"), scheduleMark({{126, 5, 3, 2}, {126, 5, 9, 1}}));
  EXPECT_EQ(deleteItem(1), 0);  // day 9, record 1: record 2 moves into slot 1
  const Bytes twoKeys = scheduleMark({{126, 5, 3, 2}, {126, 5, 9, 1}});
  // Record 2 has moved into slot 1, so day 3's key must now say 1. The new front is 2 + 12 = 14
  // bytes, and the old second key stays behind it.
  EXPECT_EQ(get("PQDTOOL.SMK"), rewritten(twoKeys, scheduleMark({{126, 5, 3, 1}}), 14));
  EXPECT_EQ(get("PQDTOOL.SCH"), join({record("DAY 3"), endRecord(), endRecord()}));
}

}  // namespace
