// Compaction: the records of deleted items leave slots that no entry uses;
// the records from the top of the file move down into them, so that records
// 1 .. N hold exactly the N items and the end record follows.
#include <cstring>

#include "platform/data_lock.h"
#include "store/work_areas.h"
#include "store/items_internal.h"

namespace {

// Map from record slot to display position (OR 0x8000, so position 0 is not
// mistaken for a free slot), in the scratch area.
uint16_t *slotMap() { return reinterpret_cast<uint16_t *>(storeAreas.scratch); }

int highestUsedSlot(const uint16_t *map, int below) {
  for (int slot = below - 1; slot >= 0; --slot) {
    if (map[slot] != 0) {
      return slot;
    }
  }
  return -1;
}

// Raw bytes: a scrambled record moves as it is.
int moveRecord(int handle, uint16_t *map, int from, int to) {
  uint8_t raw[kItemSize];
  int got = 0;
  if (storeReadRaw(handle, from, raw, &got) != 0 || storeWriteRaw(handle, to, raw) != 0) {
    return -1;
  }
  setRecordNumber(map[from] & 0x7FFF, to + 1);
  map[to] = map[from];
  map[from] = 0;
  return 0;
}

// The end record as every record is written: scrambled in the secret area,
// where its last byte carries the key in the clear.
int writeEnd(int handle, int slot) {
  uint8_t end[kItemSize];
  storeMakeEndRecord(end);
  if (itemStore.secretSwitch != 0) {
    scrambleRecords(itemStore.scrambleKey, end, 1);
  }
  return storeWriteRaw(handle, slot, end);
}

int compact(int handle) {
  int count = itemStore.itemCount;
  uint16_t *map = slotMap();
  int slots = itemStore.itemLimit + kSpareSlots;
  std::memset(map, 0, slots * sizeof(uint16_t));
  int highest = -1;
  for (int p = 0; p < count; ++p) {
    int slot = recordNumber(p) - 1;
    map[slot] = static_cast<uint16_t>(p | 0x8000);
    highest = slot > highest ? slot : highest;
  }
  bool holes = highest >= count;  // a record above N: some slot below N is free
  // The mark file on the disk must not name a slot that is about to be
  // filled; written now, it names only records that stay where they are.
  if (storeSyncFront() != 0) {
    return -1;
  }
  if (holes) {
    // The end record's slot is freed first, so that the end record is in
    // place before the mark file says the moves are done.
    if (map[count] != 0) {
      int hole = 0;
      while (map[hole] != 0) {
        ++hole;
      }
      if (moveRecord(handle, map, count, hole) != 0 || storeWriteIndex() != 0) {
        return -1;
      }
    }
  }
  if (writeEnd(handle, count) != 0) {
    return -1;
  }
  if (!holes) {
    return 0;
  }
  int last = highestUsedSlot(map, slots);
  for (int slot = 0; slot < count && last >= count; ++slot) {
    if (map[slot] != 0) {
      continue;
    }
    if (moveRecord(handle, map, last, slot) != 0) {
      return -1;
    }
    last = highestUsedSlot(map, last);
  }
  return storeWriteIndex();
}

}  // namespace

int storeCompactRecords(int handle) {
  int result = compact(handle);
  // The moves went past the cache.
  storeForgetPages();
  if (result == 0 && handle == itemStore.dataHandle) {
    itemStore.movePending = 0;
  }
  return result;
}

int compactDataFile(int handle) {
  const DataWriteScope writing;
  int result = storeCompactRecords(handle);
  if (handle == itemStore.dataHandle) {
    // The store's own handle is the one closed (saveStore opens it again).
    storeCloseHandle(&itemStore.dataHandle);
  } else {
    storeCloseHandle(&handle);
  }
  return result;
}
