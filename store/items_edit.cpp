// Storing, changing and deleting items.  Each operation writes its records
// first and the front of the mark file last, in an order that leaves a pair
// of files loadStore can always make whole again: a crash loses at most the
// operation that was running, and never shows an item twice.
#include <cstring>

#include "platform/data_lock.h"
#include "store/report.h"
#include "store/work_areas.h"
#include "store/items_internal.h"

namespace {


bool businessCards() { return itemStore.kind == kStoreBusinessCards; }

// A short write may have left the front of the mark file half new and half
// old; written once more it says again what memory says.  (After any other
// failure nothing reached the file.)
void rewriteAfterShortWrite(int result) {
  if (result == -2) {
    writeIndexFile();
  }
}

// Whether record r holds a whole end record, as far as memory knows: a
// record whose last write failed is not held, and may be half of one.
bool holdsEndRecord(int recordIndex) {
  RecordText held;
  if (!recordText(recordIndex, &held)) {
    return false;
  }
  uint8_t plain[kItemSize] = {};
  std::memcpy(plain, held.bytes, static_cast<size_t>(held.length));
  uint8_t end[kItemSize];
  storeMakeEndRecord(end);
  return std::memcmp(plain, end, kItemSize) == 0;
}

}  // namespace

int writeUpdateSpare(const uint8_t *text) {
  int count = itemStore.itemCount;
  // The slot behind the end record may hold the only whole end record there
  // is, when a write of the one at N failed since (the tidying of a delete
  // does not show its failures): writing over it would leave the load no end
  // record to find, and it would take every record behind N for an item.
  if (!holdsEndRecord(count) && writeEndRecord(count) != 0) {
    return -1;
  }
  return writeItem(text, count + 1, kItemSize);
}

void writeUpdatedIndex() {
  // The update stands: the disk has held the new text since the mark file
  // first named it, and a failure here only leaves that file naming the copy
  // behind the end record.  Until a front goes through, every record write
  // and the save write it first, so the next append cannot overwrite that
  // copy; a crash meanwhile leaves a move the load finishes.  Not shown,
  // since the change did not fail.
  StoreQuiet quiet;
  if (writeIndexFile() != 0) {
    writeIndexFile();
  }
}

namespace {

// position -1: the item's place in the order.
int appendItemWhere(const ItemBuffer *item, int mark, int limit, int position) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  if (finishDelete() != 0) {
    return -1;
  }
  int count = itemStore.itemCount;
  if (count >= limit || count >= itemStore.itemLimit) {
    reportMessage(kReportDataFull);
    return -1;
  }
  // The place is found before anything is written: a record that cannot be
  // read for the search stops the append with nothing stored.  The new record
  // is not in the index yet, so the result is the same as after the write.
  if (position < 0 && storeFindInsertPosition(item->text, &position) != 0) {
    return -1;
  }
  if (position > count) {
    position = count;
  }
  if (appendRecord(item->text) != 0) {
    return -1;
  }
  insertIndexEntry(position, mark);
  itemStore.itemCount = static_cast<int16_t>(count + 1);
  // The item that follows may lose its group head flag; kept to be put back.
  IndexWord following = position < count ? indexWord(position + 1) : 0;
  // A flag that could not be worked out must not reach the mark file, where
  // nothing would ever correct it: the append fails as a whole.
  int heads = storeRefreshGroupHead(position) | storeRefreshGroupHead(position + 1);
  int written = heads != 0 ? -1 : writeIndexFile();
  if (written != 0) {
    // Nothing is stored after all: the entry goes, the file ends after the
    // last item again and a half-written front gets its old bytes back.
    storeRemoveEntry(position, count + 1);
    itemStore.itemCount = static_cast<int16_t>(count);
    if (position < count) {
      setIndexWord(position, following);
    }
    writeEndRecord(count);
    rewriteAfterShortWrite(written);
    return -1;
  }
  return position;
}

int updateItemWhere(const ItemBuffer *item, int mark, int position, bool keepPlace) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  if (finishDelete() != 0) {
    return -1;
  }
  int count = itemStore.itemCount;
  if (position < 0 || position >= count) {
    return -1;
  }
  int record = recordNumber(position) - 1;
  // The new place is found while the old record and entry are in place; the
  // place right after the entry itself leaves it where it is.
  int newPosition = position + 1;
  if (!keepPlace && storeFindInsertPosition(item->text, &newPosition) != 0) {
    return -1;
  }
  uint8_t previous[kItemSize];
  if (readItem(previous, record, kItemSize) != 0) {
    return -1;
  }
  // Two steps, so that a crash between the record and the mark file cannot
  // leave the new text at the old place in the order.  First the new text
  // goes behind the end record and the mark file names it there: until that
  // write the disk holds the old item, from then on the new one (loadStore
  // would finish the move, as after a compaction cut short).  When the
  // write into the item's own record fails after that, the old text and the
  // mark file naming it are put back before the message shows; with a disk
  // that has stopped taking writes they cannot be, and the files keep the
  // new item where memory and the message say the old one (the load then
  // finds the new one, as after a kill there).
  int spare = count + 1;
  if (writeUpdateSpare(item->text) != 0) {
    return -1;  // behind the end record: nothing has changed
  }
  static uint8_t before[kIndexAreaSize];
  std::memcpy(before, storeEntry(0), static_cast<size_t>(count) * storeEntrySize());
  auto restore = [&] { std::memcpy(storeEntry(0), before, static_cast<size_t>(count) * storeEntrySize()); };
  int target = moveIndexEntry(position, newPosition, mark);
  setRecordNumber(target, spare + 1);
  int touched[] = {position, position + 1, target, target + 1};
  int heads = 0;
  for (int p : touched) {
    heads |= storeRefreshGroupHead(p);
  }
  // A flag that could not be worked out must not reach the mark file: the
  // update fails with nothing changed (the copy behind the end record means
  // nothing).
  int written = heads != 0 ? -1 : writeIndexFile();
  if (written != 0) {
    restore();
    rewriteAfterShortWrite(written);
    return -1;
  }
  // Then into its own record, and the mark file names that.
  if (writeItem(item->text, record, kItemSize) != 0) {
    // A short write may have left half the new text over the old one.
    writeItem(previous, record, kItemSize);
    restore();
    writeIndexFile();
    return -1;
  }
  setRecordNumber(target, record + 1);
  writeUpdatedIndex();
  return target;
}

}  // namespace

int appendItem(const ItemBuffer *item, int mark, int limit) { return appendItemWhere(item, mark, limit, -1); }

int appendItemAt(const ItemBuffer *item, int mark, int limit, int position) {
  return appendItemWhere(item, mark, limit, position < 0 ? 0 : position);
}

int updateItem(const ItemBuffer *item, int mark, int position) {
  return updateItemWhere(item, mark, position, false);
}

int rewriteItem(const ItemBuffer *item, int mark, int position) {
  return updateItemWhere(item, mark, position, true);
}

int finishDelete() {
  if (itemStore.movePending == 0) {
    return 0;
  }
  return storeCompactRecords(itemStore.dataHandle);
}

// The delete's write order decides what a failure means.  The first write,
// the mark file without the item, is the delete: until it is through
// nothing has changed, and a failure there is shown and undone in memory.
// Once it is through the disk no longer holds the item, and what follows
// (the last record moved into the freed slot, the mark file naming it
// there, the end record) only tidies the data file, which the save or the
// next load finishes as well.  A failure there is no failure of the
// delete: it stands and nothing is shown.
int deleteItem(int position) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  int count = itemStore.itemCount;
  if (position < 0 || position >= count) {
    return -1;
  }
  if (finishDelete() != 0) {
    return -1;
  }
  int size = storeEntrySize();
  uint8_t removed[kScheduleKeySize];
  std::memcpy(removed, storeEntry(position), size);
  int record = recordNumber(position);
  // The record that moves is read before anything is written: a read
  // failure stops the delete with nothing changed.
  uint8_t moved[kItemSize];
  if (record != count && readItem(moved, count - 1, kItemSize) != 0) {
    return -1;
  }
  bool passHead = businessCards() && groupHeadFlag(position) != 0 && position + 1 < count &&
                  groupHeadFlag(position + 1) == 0;
  storeRemoveEntry(position, count);
  int kept = count - 1;
  // The entry of the last record of the file, first among the moved ones.
  int last = -1;
  for (int q = position; q < kept && last < 0; ++q) {
    if (recordNumber(q) == count) {
      last = q;
    }
  }
  for (int q = 0; q < position && last < 0; ++q) {
    if (recordNumber(q) == count) {
      last = q;
    }
  }
  if (passHead) {
    setGroupHeadFlag(position, 1);
  }
  itemStore.itemCount = static_cast<int16_t>(kept);
  // The mark file forgets the item first, while the last record still has
  // its old number: from then on its slot is free, and loadStore finishes the
  // move if a crash comes before it is done.
  int written = writeIndexFile();
  if (written != 0) {
    if (passHead) {
      setGroupHeadFlag(position, 0);
    }
    storeInsertEntry(position, kept, removed);
    itemStore.itemCount = static_cast<int16_t>(count);
    rewriteAfterShortWrite(written);
    return -1;
  }
  ++itemStore.modifiedCount;
  StoreQuiet quiet;
  if (last >= 0 && record != count) {
    if (storeWriteRecord(moved, record - 1, kItemSize) != 0) {
      // The last record stays where the mark file names it; the freed slot
      // holds nothing anybody names.  The compaction makes the move once
      // the disk takes it: at once, or before the next change of the data
      // set, which would write where that record lies.
      itemStore.movePending = 1;
      storeCompactRecords(itemStore.dataHandle);
      return 0;
    }
    setRecordNumber(last, record);
    // Until this front is through, the mark file names the last record in
    // its old slot, and every record write puts the front first.
    writeIndexFile();
  }
  writeEndRecord(kept);
  return 0;
}

int deleteUnmarkedItems() {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  int count = itemStore.itemCount;
  int size = storeEntrySize();
  static uint8_t before[kIndexAreaSize];
  std::memcpy(before, storeEntry(0), static_cast<size_t>(count) * size);
  int kept = 0;
  bool headDropped = false;
  for (int p = 0; p < count; ++p) {
    bool head = groupHeadFlag(p) != 0;
    if (markFlag(p) == 0) {
      headDropped = headDropped || head;
      continue;
    }
    if (kept != p) {
      std::memcpy(storeEntry(kept), storeEntry(p), size);
    }
    if (businessCards() && headDropped) {
      setGroupHeadFlag(kept, 1);
    }
    headDropped = false;
    ++kept;
  }
  std::memset(storeEntry(kept), 0, (count - kept) * size);
  itemStore.itemCount = static_cast<int16_t>(kept);
  return compactAndReload(before, count);
}

// As in deleteItem, the first write decides: the mark file without the
// dropped items is the delete.  A failure there is shown and the index put
// back as it was.  Once it is through the compaction, the save and the
// reload only tidy what the disk already says, and the next load finishes
// whatever of them fails: nothing is shown for that.
int compactAndReload(const uint8_t *previous, int previousCount) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  int written = writeIndexFile();
  if (written != 0) {
    std::memcpy(storeEntry(0), previous, static_cast<size_t>(previousCount) * storeEntrySize());
    itemStore.itemCount = static_cast<int16_t>(previousCount);
    rewriteAfterShortWrite(written);
    return -1;
  }
  int loaded = 0;
  {
    StoreQuiet quiet;
    // Until the mark file had forgotten the dropped items their records were
    // still named on the disk; only now may compaction fill their slots.
    int result = compactDataFile(itemStore.dataHandle);
    if (result == 0) {
      result = storeCheck(storeOpenReadWrite(itemStore.dataPath, &itemStore.dataHandle), kDiskOpen);
    }
    if (result == 0) {
      result = saveStore();
    }
    if (result == 0) {
      closeStore();
    } else {
      // The disk, not memory, says what the data set holds now: close without
      // deleting anything and let the load make the pair whole.
      storeCloseHandle(&itemStore.dataHandle);
      storeCloseHandle(&itemStore.markHandle);
      itemStore.usable = 0;
      itemStore.createdData = itemStore.createdMark = 0;
    }
    loaded = loadStore();
  }
  // A load that failed quietly is tried once more, and a failure then is
  // shown: the data set could not be read, though the delete stands.
  if (loaded < 0) {
    loaded = loadStore();
  }
  if (loaded >= 0 && itemStore.itemCount == 0) {
    std::memset(itemAddress(0), kBlankByte, kItemSize);
  }
  itemStore.modifiedCount = 0;
  return 0;
}
