// Many new items in one go, for an import: their records in writes of up to
// 64 KiB and two writes of the mark file for all of them, where appending
// them one by one writes each record, its end record and the growing front
// of the mark file each time.
#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/critical.h"
#include "platform/dos.h"
#include "store/items_internal.h"
#include "store/report.h"

namespace {

// Memory back to the N items before the batch, the front of the mark file
// and the end record with it.  A failure here has been shown already.
void undoBatch(const std::vector<uint8_t> &entries, int count, int added, bool endRecordMoved) {
  std::memcpy(storeEntry(0), entries.data(), entries.size());
  std::memset(storeEntry(count), 0, static_cast<size_t>(added) * storeEntrySize());
  itemStore.itemCount = static_cast<int16_t>(count);
  if (writeIndexFile() == -2) {
    writeIndexFile();  // a short write left the front half new; once more it is whole
  }
  if (endRecordMoved) {
    writeEndRecord(count);
  }
}

// Plain records into consecutive slots from `first`, scrambled in the
// secret area, in as few writes as a DOS call takes.  0, or -1 (reported).
int writeRun(int first, const uint8_t *plain, int count) {
  constexpr int kRecordsPerWrite = 65535 / kItemSize;
  static uint8_t scrambled[kRecordsPerWrite * kItemSize];
  for (int done = 0; done < count;) {
    const int k = std::min(kRecordsPerWrite, count - done);
    const uint8_t *bytes = plain + static_cast<size_t>(done) * kItemSize;
    if (itemStore.secretSwitch != 0) {
      std::memcpy(scrambled, bytes, static_cast<size_t>(k) * kItemSize);
      scrambleRecords(itemStore.scrambleKey, scrambled, k);
      bytes = scrambled;
    }
    if (storeWriteAt(itemStore.dataHandle, static_cast<uint32_t>(first + done) * kItemSize, bytes, k * kItemSize) !=
        0) {
      return -1;
    }
    done += k;
  }
  return 0;
}

// A record's text for a comparison that stops at the end of its first
// field: what memory holds of it and zeros after, or the record itself.
const uint8_t *textForComparison(int position, uint8_t *scratch) {
  const int record = recordNumber(position) - 1;
  RecordText held;
  if (recordText(record, &held) && held.textEnd < held.length) {
    std::memcpy(scratch, held.bytes, static_cast<size_t>(held.length));
    std::memset(scratch + held.length, 0, std::min(16, kItemSize - held.length));
    return scratch;
  }
  return readItem(scratch, record, kItemSize) == 0 ? scratch : nullptr;
}

// The business cards' group head flags where the batch changed what comes
// before an item: at each new item and at the one after it, as storing them
// one by one sets them.  Elsewhere the flags stay, since the loader sets
// every flag from the texts and every store keeps them so.  0, or -1 when a
// record could not be read.
int setGroupHeads(const std::vector<uint8_t> &taken) {
  if (itemStore.kind != kStoreBusinessCards) {
    return 0;
  }
  static uint8_t scratch[2][kItemSize];
  const int total = itemStore.itemCount;
  for (int p = 0; p < total; ++p) {
    if (taken[p] == 0 && (p == 0 || taken[p - 1] == 0)) {
      continue;
    }
    if (p == 0) {
      setGroupHeadFlag(0, 1);
      continue;
    }
    const uint8_t *before = textForComparison(p - 1, scratch[0]);
    const uint8_t *current = textForComparison(p, scratch[1]);
    if (before == nullptr || current == nullptr) {
      return -1;
    }
    setGroupHeadFlag(p, compareItemText(before, current, 0) != 0 ? 1 : 0);
  }
  return 0;
}

ItemBuffer itemOf(const uint8_t *record) {
  ItemBuffer item{};
  std::memcpy(item.text, record, kItemSize);
  return item;
}

// All but the last as a batch, then the last by itself.
int appendLastAlone(const uint8_t *records, const int16_t *positions, int count) {
  const int last = count - 1;
  int16_t earlier[kAppendBatchRecords];
  for (int i = 0; i < last; ++i) {
    earlier[i] = static_cast<int16_t>(positions[i] - (positions[last] < positions[i] ? 1 : 0));
  }
  if (last > 0 && appendItemsAt(records, earlier, last) != 0) {
    return -1;
  }
  const ItemBuffer item = itemOf(records + static_cast<size_t>(last) * kItemSize);
  return appendItemAt(&item, 0, itemStore.itemLimit, positions[last]) < 0 ? -1 : 0;
}

}  // namespace

int appendItemsAt(const uint8_t *records, const int16_t *positions, int count) {
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  const int n = itemStore.itemCount;
  const int total = n + count;
  if (count < 1 || count > kAppendBatchRecords || total > itemStore.itemLimit || itemStore.kind == kStoreSchedule) {
    return -1;
  }
  // A record a delete left out of its place lies in the end record's slot,
  // which the first item takes.
  if (storeSyncFront() != 0 || finishDelete() != 0) {
    return -1;
  }
  uint32_t size = 0;
  criticalErrorCode = -1;
  if (storeCheck(dosSeek(itemStore.dataHandle, 0, kDosSeekEnd, &size), kDiskRead) != 0) {
    return -1;
  }
  // A new data set's file is empty.  Its end record goes to the disk first:
  // records written behind a missing one would follow a hole, which a kill
  // inside that write leaves looking like files that do not belong together.
  if (size < static_cast<uint32_t>(n + 1) * kItemSize) {
    if (writeEndRecord(n) != 0) {
      return -1;
    }
    size = static_cast<uint32_t>(n + 1) * kItemSize;
  }
  // 1. Behind the end record at N, each item where it will stay, but the
  // first, which goes last (slot N+count) until it can move into the end
  // record's slot.  A file that goes on behind that gets an end record
  // there, so that a crash just before the last step finds the first item's
  // copy followed by an end record, as a delete cut short leaves it.  No
  // entry names these slots yet, so a write cut short anywhere in them
  // leaves the pair as it was.
  const bool endBehind = size / kItemSize > static_cast<uint32_t>(total + 1);
  if (itemStore.secretSwitch != 0 && !endBehind) {
    // The secret area's pair is known by the stamp in its end record, and
    // while the first item takes the end record's slot no other one would
    // follow.  One goes where the last item's end record will lie, so the
    // batch of all but the last has one behind it; the last item then goes
    // in as a typed one.
    if (count > 1 && writeEndRecord(total) != 0) {
      return -1;  // behind the end record: nothing has changed
    }
    return appendLastAlone(records, positions, count);
  }
  // What that end record covers for a while is put back at the end, so the
  // file ends byte for byte as storing the items one by one leaves it.
  uint8_t behind[kItemSize];
  int got = 0;
  if (endBehind && storeReadRaw(itemStore.dataHandle, total + 1, behind, &got) != 0) {
    return -1;
  }
  uint8_t tail[2 * kItemSize];
  std::memcpy(tail, records, kItemSize);
  if (endBehind) {
    storeMakeEndRecord(tail + kItemSize);
  }
  const int tailRecords = endBehind ? 2 : 1;
  const int staged = count + (endBehind ? 1 : 0);
  // An import comes in many batches: room for all it may still bring, once.
  // Only the bytes the records use are ever touched.
  storeImageMakeRoom(itemStore.itemLimit - n + kSpareSlots);
  for (int i = 1; i < count; ++i) {
    storeImageKeep(n + i, records + i * kItemSize);
  }
  for (int k = 0; k < tailRecords; ++k) {
    storeImageKeep(total + k, tail + k * kItemSize);
  }
  const int written = writeRun(n + 1, records + kItemSize, count - 1) != 0 ? -1 : writeRun(total, tail, tailRecords);
  storeForgetPages();  // the write went past the cache
  if (written != 0) {
    for (int k = 0; k < staged; ++k) {
      storeImageForget(n + 1 + k);
    }
    return -1;  // nothing the mark file names has changed
  }
  // 2. The new order names them there: the old entries keep their order in
  // the places no new item takes.
  const std::vector<uint8_t> entries(storeEntry(0), storeEntry(0) + static_cast<size_t>(n) * 2);
  std::vector<uint8_t> taken(total, 0);
  for (int i = 0; i < count; ++i) {
    const int p = positions[i];
    if (p < 0 || p >= total || taken[p] != 0) {
      return -1;  // the records behind the end record are nobody's yet
    }
    taken[p] = 1;
  }
  uint8_t *index = storeEntry(0);
  for (int p = 0, old = 0; p < total; ++p) {
    if (taken[p] == 0) {
      std::memcpy(index + 2 * p, entries.data() + 2 * old++, 2);
    }
  }
  for (int i = 0; i < count; ++i) {
    setIndexWord(positions[i], static_cast<IndexWord>(i == 0 ? total + 1 : n + 1 + i));
  }
  itemStore.itemCount = static_cast<int16_t>(total);
  if (setGroupHeads(taken) != 0) {
    undoBatch(entries, n, count, false);
    return -1;
  }
  if (writeIndexFile() != 0) {
    undoBatch(entries, n, count, false);
    return -1;
  }
  // 3. The first one into the end record's slot (as a compaction moves it),
  // and the front again.
  if (writeItem(records, n, kItemSize) != 0) {
    undoBatch(entries, n, count, true);
    return -1;
  }
  setRecordNumber(positions[0], n + 1);
  if (writeIndexFile() != 0) {
    undoBatch(entries, n, count, true);
    return -1;
  }
  // 4. The end record over the first one's old copy.
  if (writeEndRecord(total) != 0) {
    undoBatch(entries, n, count, true);
    return -1;
  }
  if (endBehind) {
    // Behind the end record: the pair is whole whatever happens to it.
    if (got == kItemSize &&
        storeWriteSilently(itemStore.dataHandle, static_cast<uint32_t>(total + 1) * kItemSize, behind, kItemSize) ==
            0) {
      storeToPlain(behind);
      storeImageKeep(total + 1, behind);
    } else {
      storeImageForget(total + 1);
    }
    storeForgetPages();
  }
  return 0;
}
