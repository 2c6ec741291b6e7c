// The index in display order: IndexWords (record number, group head flag,
// mark flag) or the Schedule's 12-byte keys, and the place of an item in the
// order.
#include <cstring>

#include "store/items_internal.h"

namespace {

// Bytes 10 and 11 hold the record number, low byte first; storeRecordNumberOf reads the same two,
// so both must change together.
constexpr int kKeyMarkByte = 9;
constexpr int kKeyRecordByte = 10;

bool scheduleIndex() { return itemStore.kind == kStoreSchedule; }

}  // namespace

// Built byte by byte, so the stored order is low byte first on any machine: bytes 0x34, 0x12 give
// 0x1234.
IndexWord indexWord(int position) {
  const uint8_t *entry = storeEntry(position);
  return static_cast<IndexWord>(entry[0] | (entry[1] << 8));
}

void setIndexWord(int position, IndexWord word) {
  uint8_t *entry = storeEntry(position);
  entry[0] = static_cast<uint8_t>(word & 0xFF);
  entry[1] = static_cast<uint8_t>(word >> 8);
}

uint8_t *scheduleKeyAddress(int position) { return storeEntry(position); }

// Record numbers count from 1, so callers subtract 1 to get a record index.
int recordNumber(int position) { return storeRecordNumberOf(storeEntry(position), scheduleIndex()); }

void setRecordNumber(int position, int value) {
  if (scheduleIndex()) {
    uint8_t *key = storeEntry(position);
    key[kKeyRecordByte] = static_cast<uint8_t>(value & 0xFF);
    key[kKeyRecordByte + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
    return;
  }
  IndexWord word = indexWord(position);
  // Only the record number bits are replaced; the mark and group head flags sharing the word
  // survive.
  setIndexWord(position, static_cast<IndexWord>((word & ~kRecordNumberMask) | (value & kRecordNumberMask)));
}

int markFlag(int position) {
  if (scheduleIndex()) {
    return storeEntry(position)[kKeyMarkByte] != 0 ? 1 : 0;
  }
  return (indexWord(position) & kMarkBit) != 0 ? 1 : 0;
}

void setMarkFlag(int position, int value) {
  if (scheduleIndex()) {
    storeEntry(position)[kKeyMarkByte] = static_cast<uint8_t>(value != 0 ? 1 : 0);
    return;
  }
  IndexWord word = indexWord(position);
  setIndexWord(position, static_cast<IndexWord>(value != 0 ? (word | kMarkBit) : (word & ~kMarkBit)));
}

int groupHeadFlag(int position) {
  if (scheduleIndex()) {
    return 0;
  }
  return (indexWord(position) & kGroupHeadBit) != 0 ? 1 : 0;
}

void setGroupHeadFlag(int position, int value) {
  if (scheduleIndex()) {
    return;
  }
  IndexWord word = indexWord(position);
  setIndexWord(position, static_cast<IndexWord>(value != 0 ? (word | kGroupHeadBit) : (word & ~kGroupHeadBit)));
}

// A result above 0 means the record sorts after the text; the insert search relies on that sign.
int storeCompareItems(const uint8_t *record, const uint8_t *text) {
  int result = compareItemText(record, text, 0);
  if (result == 0 && itemStore.kind == kStoreBusinessCards) {
    // Equal employers: the name decides.
    int span = fieldSpan(text, 0);
    result = compareItemText(record, text + span, span);
  }
  return result;
}

// Finds the first entry that sorts after the text, so an equal item goes behind those already
// there. A failed read does not stop the search but makes the result -1, and the position must
// then not be used.
int storeFindInsertPosition(const uint8_t *text, int *position) {
  bool failed = false;
  auto compareAt = [&](int q) { return storeCompareItems(storeRecordAddress(recordNumber(q) - 1, &failed), text); };
  int count = itemStore.itemCount;
  *position = 0;
  if (count == 0 || compareAt(0) > 0) {
    return failed ? -1 : 0;
  }
  int lo = 0;
  int hi = count;
  // Entry lo never sorts after the text; hi is the count or an entry that does. With 5 entries of
  // which three do not sort after it, lo/hi go 0/5, 2/5, 2/3, and 3 is the answer.
  while ((hi - lo) / 2 != 0) {
    int mid = lo + (hi - lo) / 2;
    if (compareAt(mid) > 0) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  *position = hi;
  return failed ? -1 : 0;
}

int compareStoredItems(const uint8_t *record, const uint8_t *text) { return storeCompareItems(record, text); }

int findInsertPosition(const uint8_t *text) {
  int position = 0;
  storeFindInsertPosition(text, &position);
  return position;
}

void insertIndexEntry(int position, int mark) {
  uint8_t entry[kScheduleKeySize] = {};
  storeInsertEntry(position, itemStore.itemCount, entry);
  // The new item takes the record number after the current count, which is not raised here.
  setRecordNumber(position, itemStore.itemCount + 1);
  setMarkFlag(position, mark);
}

// newPosition is counted with the old entry still in place, so a move towards the end lands one
// lower: 2 to 5 gives 4, while 5 to 2 gives 2.
int moveIndexEntry(int oldPosition, int newPosition, int mark) {
  uint8_t entry[kScheduleKeySize] = {};
  int size = storeEntrySize();
  int count = itemStore.itemCount;
  std::memcpy(entry, storeEntry(oldPosition), size);
  int target = oldPosition;
  if (oldPosition < newPosition - 1) {
    target = newPosition - 1;
  } else if (oldPosition > newPosition - 1) {
    target = newPosition;
  }
  if (target != oldPosition) {
    storeRemoveEntry(oldPosition, count);
    // The removal left one entry fewer, hence count - 1.
    storeInsertEntry(target, count - 1, entry);
  }
  setMarkFlag(target, mark);
  setGroupHeadFlag(target, 0);
  return target;
}

int storeRefreshGroupHead(int position) {
  if (itemStore.kind != kStoreBusinessCards || position < 0 || position >= itemStore.itemCount) {
    return 0;
  }
  if (position == 0) {
    setGroupHeadFlag(0, 1);
    return 0;
  }
  uint8_t before[kItemSize];
  // The earlier record is copied out because reading the next one may reuse the cache slot a
  // pointer would lie in.
  if (readItem(before, recordNumber(position - 1) - 1, kItemSize) != 0) {
    return -1;
  }
  bool failed = false;
  const uint8_t *record = storeRecordAddress(recordNumber(position) - 1, &failed);
  if (failed) {
    return -1;
  }
  setGroupHeadFlag(position, compareItemText(before, record, 0) != 0 ? 1 : 0);
  return 0;
}
