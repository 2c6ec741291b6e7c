// Killed inside a write.  Linux copies a write into a file a page at a time
// and notices SIGKILL between pages, so a record that crosses a 4 KiB
// boundary of the data file, or a front of the mark file longer than a page,
// may reach the disk in part when the program is killed.  For each write of
// an operation in turn a child process is killed inside it, and the data set
// must then load without a message, as it was before the operation or as the
// operation left it, and load again without a repair.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <set>

#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

const uint8_t kKey = 0xA7;

// kDeleteLast deletes the item in the last record, which no record moves
// into; kAppend stores a marked item, as a copy of a marked one is;
// kDeleteUnmarked keeps the items of the first ten records, so that no
// record moves and the end record goes over a dropped one, across the first
// page boundary.
enum Operation { kAppend, kUpdate, kDelete, kDeleteLast, kBatch, kDeleteUnmarked };

struct Case {
  const char *name;
  int kind;
  bool secret;
  const char *data;
  const char *mark;
  int items;  // 10: the next record (slot 10) crosses the first page boundary; 12: the last lies in the second page
  Operation operation;
};

void PrintTo(const Case &c, std::ostream *out) { *out << c.name; }

// 2100 entries make a front of 4202 bytes: more than the first page.
const Case kCases[] = {
    {"secret_business_cards_append", kStoreBusinessCards, true, "PQD@SEC.BSI", "PQD@SEC.BMK", 10, kAppend},
    {"secret_business_cards_update", kStoreBusinessCards, true, "PQD@SEC.BSI", "PQD@SEC.BMK", 10, kUpdate},
    {"secret_business_cards_delete", kStoreBusinessCards, true, "PQD@SEC.BSI", "PQD@SEC.BMK", 11, kDelete},
    {"telephone_append", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 10, kAppend},
    {"secret_telephone_delete", kStoreCards, true, "PQD@SEC.TEL", "PQD@SEC.TMK", 11, kDelete},
    {"large_telephone_append", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 2100, kAppend},
    {"large_telephone_update", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 2100, kUpdate},
    {"large_telephone_delete", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 2100, kDelete},
    {"telephone_delete_last", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 12, kDeleteLast},
    {"secret_business_cards_delete_last", kStoreBusinessCards, true, "PQD@SEC.BSI", "PQD@SEC.BMK", 12, kDeleteLast},
    {"large_telephone_batch", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 2100, kBatch},
    {"secret_telephone_batch", kStoreCards, true, "PQD@SEC.TEL", "PQD@SEC.TMK", 10, kBatch},
    {"telephone_batch", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 10, kBatch},
    {"business_cards_batch", kStoreBusinessCards, false, "PQDTOOL.BSI", "PQDTOOL.BMK", 10, kBatch},
    {"secret_business_cards_batch", kStoreBusinessCards, true, "PQD@SEC.BSI", "PQD@SEC.BMK", 10, kBatch},
    {"large_business_cards_batch", kStoreBusinessCards, false, "PQDTOOL.BSI", "PQDTOOL.BMK", 2100, kBatch},
    // A new data set's file is empty: no end record on the disk yet.
    {"telephone_batch_into_a_new_data_set", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 0, kBatch},
    {"telephone_delete_unmarked", kStoreCards, false, "PQDTOOL.TEL", "PQDTOOL.TMK", 21, kDeleteUnmarked},
    {"secret_business_cards_delete_unmarked", kStoreBusinessCards, true, "PQD@SEC.BSI", "PQD@SEC.BMK", 21,
     kDeleteUnmarked},
};

// Their write from slot 1 crosses the first page boundary.
constexpr int kBatchItems = 12;

class StoreKilledWriteTest : public StoreTest, public ::testing::WithParamInterface<Case> {
 protected:
  static std::string itemText(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%05d", i);
    return GetParam().kind == kStoreBusinessCards ? "E" + std::to_string(i % 3) + "|" + name : std::string(name) + "|555";
  }
  static std::string newText(int i) {
    return GetParam().kind == kStoreBusinessCards ? "E1|X" + std::to_string(i) : "X" + std::to_string(i) + "|777";
  }

  void openArea() {
    const Case &c = GetParam();
    setSecretSwitch(c.secret ? 1 : 0);
    setScrambleKey(kKey);
    ASSERT_GE(open(c.kind, c.data, c.mark), 0);
  }

  // An item's text, a marked one's with a star: a kill must not cost a mark.
  std::string itemAt(int position) { return shown()[position] + (markFlag(position) != 0 ? "*" : ""); }

  std::multiset<std::string> loaded() {
    std::multiset<std::string> items;
    for (int p = 0; p < itemStore.itemCount; ++p) {
      items.insert(itemAt(p));
    }
    return items;
  }

  // What the operation does, in the store and to the set of texts.
  int operate(std::multiset<std::string> *texts) {
    std::multiset<std::string> unused = loaded();
    texts = texts != nullptr ? texts : &unused;
    const Case &c = GetParam();
    const std::string first = itemStore.itemCount > 0 ? itemAt(0) : "";
    int result = 0;
    switch (c.operation) {
      case kAppend:
        result = append(newText(0), 1);
        texts->insert(newText(0) + "*");
        break;
      case kUpdate: {
        ItemBuffer b = buffer(newText(0));
        result = updateItem(&b, 0, 0);
        texts->erase(texts->find(first));
        texts->insert(newText(0));
        break;
      }
      case kDelete:
        result = deleteItem(0);
        texts->erase(texts->find(first));
        break;
      case kDeleteLast: {
        int position = 0;
        while (recordNumber(position) != itemStore.itemCount) {
          ++position;
        }
        const std::string last = itemAt(position);
        result = deleteItem(position);
        texts->erase(texts->find(last));
        break;
      }
      case kDeleteUnmarked:
        result = deleteUnmarkedItems();
        for (auto i = texts->begin(); i != texts->end();) {
          i = i->back() == '*' ? std::next(i) : texts->erase(i);
        }
        break;
      case kBatch: {
        // Names behind every other: they take the last places.
        static uint8_t raw[kBatchItems * kItemSize];
        int16_t positions[kBatchItems];
        for (int i = 0; i < kBatchItems; ++i) {
          Bytes r = record(newText(i));
          std::copy(r.begin(), r.end(), raw + i * kItemSize);
          positions[i] = static_cast<int16_t>(itemStore.itemCount + i);
          texts->insert(newText(i));
        }
        result = appendItemsAt(raw, positions, kBatchItems);
        break;
      }
    }
    return result;
  }
};

TEST_P(StoreKilledWriteTest, AKillInsideAnyWriteLeavesTheDataSetBeforeOrAfter) {
  const Case &c = GetParam();
  openArea();
  for (int i = 0; i < c.items; ++i) {
    ASSERT_GE(append(itemText(i), c.operation == kDeleteUnmarked ? i < 10 : i % 2), 0);
  }
  ASSERT_EQ(saveStore(), 0);
  const std::multiset<std::string> before = loaded();
  closeStore();
  // The saved pair, before the operation, is what each child starts from.
  const Bytes data = get(c.data);
  const Bytes mark = get(c.mark);
  std::multiset<std::string> after = before;
  openArea();
  ASSERT_GE(operate(&after), 0);
  closeStore();
  bool ranThrough = false;
  for (int n = 1; n <= 40 && !ranThrough; ++n) {
    SCOPED_TRACE("killed inside write " + std::to_string(n));
    if (c.items == 0) {
      // No files: the child's load makes them, as for a new data set.
      std::filesystem::remove(root / c.data);
      std::filesystem::remove(root / c.mark);
    } else {
      put(c.data, data);
      put(c.mark, mark);
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setSecretSwitch(c.secret ? 1 : 0);
      setScrambleKey(kKey);
      setStoreKind(c.kind);
      setStorePaths(c.data, c.mark);
      initStore();
      if (loadStore() < 0) {
        _exit(6);
      }
      dosAddFault("*", kDosOpWrite, n, kFaultKilled, false);
      _exit(operate(nullptr) < 0 ? 7 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << "the child failed";
      ranThrough = true;  // no write n: the operation was done before it
    } else {
      ASSERT_EQ(WTERMSIG(status), SIGKILL);
    }
    takeBoxes();
    openArea();
    EXPECT_EQ(takeBoxes(), 0) << "a kill must not look like a bad pair";
    const std::multiset<std::string> got = loaded();
    // A batch in the secret area may store an item by itself first: the
    // items before it in their order are kept too.
    bool prefix = false;
    std::multiset<std::string> partly = before;
    for (int i = 0; c.operation == kBatch && i < kBatchItems && !prefix; ++i) {
      partly.insert(newText(i));
      prefix = got == partly;
    }
    if (ranThrough) {
      EXPECT_EQ(got, after);
    } else {
      EXPECT_TRUE(got == before || got == after || (c.secret && prefix))
          << "neither the data set before nor after the operation";
    }
    closeStore();
    openArea();
    EXPECT_EQ(itemStore.repaired, 0) << "what the load left needs a repair again";
    EXPECT_EQ(loaded(), got);
    closeStore();
    if (HasFailure()) {
      break;
    }
  }
  EXPECT_TRUE(ranThrough) << "the operation wrote more than 40 times";
}

INSTANTIATE_TEST_SUITE_P(Cases, StoreKilledWriteTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &param) { return std::string(param.param.name); });

}  // namespace
