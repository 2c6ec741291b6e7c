// The two-page record cache and the record writes.  Page p can only be held
// in slot p mod 2; there is no dirty state, because every change of a record
// is written to the disk at once, so a page can be replaced at any time.
// Pages are built from the records held in memory (items_image.cpp) and read
// from the disk only for records memory does not hold.
#include <cstring>

#include "platform/data_lock.h"
#include "store/work_areas.h"
#include "store/items_internal.h"

namespace {

// Record numbers have 14 bits; nothing beyond them is ever addressed.
constexpr int kMaxRecordIndex = 0x3FFF;

struct SequentialBlock {
  uint8_t records[kSequentialRecords * kItemSize] = {};
};
SequentialBlock sequential;

int pageBytes() { return itemStore.recordsPerPage * kItemSize; }

uint8_t *slotAddress(int slot) { return storeAreas.pageCache + slot * pageBytes(); }

// Reads page into slot.  The whole records read, -1 when nothing was there
// (no message: a page past the end of the file), -2 after a read failure.
// A page whose records are all held in memory is built from them.
int loadPage(int page, int slot) {
  int got = 0;
  uint8_t *destination = slotAddress(slot);
  const int perPage = itemStore.recordsPerPage;
  if (storeImageHolds(page * perPage, perPage)) {
    for (int k = 0; k < perPage; ++k) {
      storeImageCopy(page * perPage + k, destination + k * kItemSize);
    }
    itemStore.pageSlot[slot] = static_cast<int16_t>(page);
    return perPage;
  }
  uint32_t offset = static_cast<uint32_t>(page) * static_cast<uint32_t>(pageBytes());
  if (storeReadAt(itemStore.dataHandle, offset, destination, pageBytes(), &got) != 0) {
    // What the slot holds now is neither the page nor what it held before.
    itemStore.pageSlot[slot] = -1;
    return -2;
  }
  itemStore.pageSlot[slot] = static_cast<int16_t>(page);
  int whole = got / kItemSize;
  if (itemStore.secretSwitch != 0) {
    unscrambleRecords(itemStore.scrambleKey, destination, whole);
  }
  if (itemStore.usable != 0) {
    for (int k = 0; k < whole; ++k) {
      storeImageKeep(page * perPage + k, destination + k * kItemSize);
    }
  }
  return got == 0 ? -1 : whole;
}

}  // namespace

void storeForgetPages() {
  itemStore.pageSlot[0] = -1;
  itemStore.pageSlot[1] = -1;
}

uint8_t *storeRecordAddress(int recordIndex, bool *failed) {
  if (recordIndex < 0 || recordIndex > kMaxRecordIndex) {
    *failed = true;
    return storeAreas.pageCache;
  }
  int perPage = itemStore.recordsPerPage;
  int page = recordIndex / perPage;
  int slot = page % 2;
  int k = recordIndex % perPage;
  if (itemStore.pageSlot[slot] != page && loadPage(page, slot) == -2) {
    *failed = true;
  }
  return storeAreas.pageCache + (slot * perPage + k) * kItemSize;
}

uint8_t *itemAddress(int recordIndex) {
  bool failed = false;
  return storeRecordAddress(recordIndex, &failed);
}

int readItem(void *destination, int recordIndex, int count) {
  // A record held in memory whose page is not cached is copied from memory
  // without replacing a page (a cached page may carry what its user put
  // there, and wins).
  if (recordIndex >= 0 && recordIndex <= kMaxRecordIndex && count > 0 &&
      itemStore.pageSlot[(recordIndex / itemStore.recordsPerPage) % 2] != recordIndex / itemStore.recordsPerPage &&
      storeImageHolds(recordIndex, 1)) {
    uint8_t plain[kItemSize];
    storeImageCopy(recordIndex, plain);
    std::memcpy(destination, plain, count > kItemSize ? kItemSize : count);
    return 0;
  }
  bool failed = false;
  const uint8_t *record = storeRecordAddress(recordIndex, &failed);
  if (count > kItemSize) {
    count = kItemSize;
  }
  std::memcpy(destination, record, count > 0 ? count : 0);
  return failed ? -1 : 0;
}

void storeToPlain(uint8_t *record) {
  if (itemStore.secretSwitch != 0) {
    unscrambleRecords(itemStore.scrambleKey, record, 1);
  }
}

int storeWriteRecord(const void *source, int recordIndex, int count) {
  if (count > kItemSize) {
    count = kItemSize;
  }
  if (count < 0) {
    count = 0;
  }
  // The record may be one that memory no longer names but the mark file,
  // after a failed write of it, still does.
  if (storeSyncFront() != 0) {
    return -1;
  }
  // The source may itself lie in the cache, in the page about to be replaced.
  uint8_t copy[kItemSize];
  std::memcpy(copy, source, count);
  bool failed = false;
  uint8_t *record = nullptr;
  if (count < kItemSize) {
    record = storeRecordAddress(recordIndex, &failed);
    if (failed) {
      return -1;  // the rest of the record is unknown; writing it would put garbage on the disk
    }
  } else {
    // A whole record needs nothing of the page it lies in: a page that
    // cannot be read is no failure of the write, and is not shown as one
    // (the write would go on, and a change it made look failed).
    StoreQuiet quiet;
    record = storeRecordAddress(recordIndex, &failed);
  }
  std::memcpy(record, copy, count);
  bool secret = itemStore.secretSwitch != 0;
  if (secret) {
    scrambleRecords(itemStore.scrambleKey, record, 1);
  }
  int result = storeWriteAt(itemStore.dataHandle, static_cast<uint32_t>(recordIndex) * kItemSize, record, kItemSize);
  if (secret) {
    unscrambleRecords(itemStore.scrambleKey, record, 1);
  }
  if (result != 0) {
    // The disk still holds the old record; the cache must not pretend otherwise.
    itemStore.pageSlot[(recordIndex / itemStore.recordsPerPage) % 2] = -1;
    storeImageForget(recordIndex);
  } else {
    storeImageKeep(recordIndex, record);
  }
  return result;
}

int writeItem(const void *source, int recordIndex, int count) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  return storeWriteRecord(source, recordIndex, count);
}

void storeMakeEndRecord(uint8_t *plain) {
  std::memset(plain, kBlankByte, kItemSize);
  plain[kItemSize - 1] = itemStore.secretSwitch != 0 ? itemStore.scrambleKey : kBlankByte;
}

int writeEndRecord(int recordIndex) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  uint8_t blank[kItemSize];
  storeMakeEndRecord(blank);
  return storeWriteRecord(blank, recordIndex, kItemSize);
}

int appendRecord(const uint8_t *record) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  if (finishDelete() != 0) {
    return -1;
  }
  int count = itemStore.itemCount;
  if (writeEndRecord(count + 1) != 0) {
    return -1;  // behind the end record at N: nothing has changed
  }
  if (storeWriteRecord(record, count, kItemSize) != 0) {
    // A short write may have put half the item over the end record.
    writeEndRecord(count);
    return -1;
  }
  return 0;
}

uint8_t *readItemsSequential(int recordIndex) {
  int k = recordIndex % kSequentialRecords;
  if (k == 0) {
    int got = 0;
    uint32_t offset = static_cast<uint32_t>(recordIndex) * kItemSize;
    if (storeReadAt(itemStore.dataHandle, offset, sequential.records, sizeof sequential.records, &got) != 0) {
      got = 0;
    }
    // What was not read must not pass for records of the previous block.
    std::memset(sequential.records + got, 0, sizeof sequential.records - got);
    if (itemStore.secretSwitch != 0) {
      unscrambleRecords(itemStore.scrambleKey, sequential.records, got / kItemSize);
    }
  }
  return sequential.records + k * kItemSize;
}

int storeReadRaw(int handle, int recordIndex, uint8_t *raw, int *got) {
  return storeReadAt(handle, static_cast<uint32_t>(recordIndex) * kItemSize, raw, kItemSize, got);
}

int storeWriteRaw(int handle, int recordIndex, const uint8_t *raw) {
  int result = storeWriteAt(handle, static_cast<uint32_t>(recordIndex) * kItemSize, raw, kItemSize);
  if (handle == itemStore.dataHandle) {
    if (result == 0) {
      uint8_t plain[kItemSize];
      std::memcpy(plain, raw, kItemSize);
      storeToPlain(plain);
      storeImageKeep(recordIndex, plain);
    } else {
      storeImageForget(recordIndex);
    }
  }
  return result;
}

bool storeIsEndRecord(const uint8_t *raw) {
  auto blank = [](const uint8_t *bytes) {
    for (int i = 0; i < kItemSize - 1; ++i) {
      if (bytes[i] != kBlankByte) {
        return false;
      }
    }
    return true;
  };
  if (blank(raw)) {
    return true;  // also the unscrambled end record older secret files carry
  }
  if (itemStore.secretSwitch == 0) {
    return false;
  }
  uint8_t plain[kItemSize];
  std::memcpy(plain, raw, kItemSize);
  storeToPlain(plain);
  return blank(plain);
}
