// Compaction: the records of deleted items leave slots that no entry uses;
// the records from the top of the file move down into them, so that records
// 1 .. N hold exactly the N items and the end record follows.
#include <cstring>

#include "frame/frame_state.h"
#include "store/items_internal.h"

namespace {

// Map from record slot to display position (OR 0x8000, so position 0 is not
// mistaken for a free slot), in the scratch area.
uint16_t *slotMap() { return reinterpret_cast<uint16_t *>(frameState.scratch); }

int highestUsedSlot(const uint16_t *map, int below) {
  for (int slot = below - 1; slot >= 0; --slot) {
    if (map[slot] != 0) {
      return slot;
    }
  }
  return -1;
}

}  // namespace

int storeCompactRecords(int handle) {
  int count = itemStore.itemCount;
  int slots = itemStore.itemLimit;
  uint16_t *map = slotMap();
  std::memset(map, 0, slots * sizeof(uint16_t));
  bool holes = false;
  for (int p = 0; p < count; ++p) {
    int slot = recordNumber(p) - 1;
    map[slot] = static_cast<uint16_t>(p | 0x8000);
    holes = holes || slot >= count;
  }
  if (holes) {
    // The mark file on the disk must not name a slot that is about to be
    // filled; written now, it names only records that stay where they are.
    if (storeWriteIndex() != 0) {
      return -1;
    }
    int last = highestUsedSlot(map, slots);
    for (int slot = 0; slot < count && last > slot; ++slot) {
      if (map[slot] != 0) {
        continue;
      }
      // Raw bytes: a scrambled record moves as it is.
      uint8_t raw[kItemSize];
      int got = 0;
      if (storeReadRaw(handle, last, raw, &got) != 0 || storeWriteRaw(handle, slot, raw) != 0) {
        storeForgetPages();
        return -1;
      }
      int position = map[last] & 0x7FFF;
      setRecordNumber(position, slot + 1);
      map[slot] = map[last];
      map[last] = 0;
      last = highestUsedSlot(map, last);
    }
    storeForgetPages();
    if (storeWriteIndex() != 0) {
      return -1;
    }
  }
  // The end record as every record is written: scrambled in the secret area,
  // where its last byte carries the key in the clear.
  uint8_t end[kItemSize];
  storeMakeEndRecord(end);
  if (itemStore.secretSwitch != 0) {
    scrambleRecords(itemStore.scrambleKey, end, 1);
  }
  int result = storeWriteRaw(handle, count, end);
  storeForgetPages();
  return result;
}

int compactDataFile(int handle) {
  int result = storeCompactRecords(handle);
  if (handle == itemStore.dataHandle) {
    // The store's own handle is the one closed (saveStore opens it again).
    storeCloseHandle(&itemStore.dataHandle);
  } else {
    storeCloseHandle(&handle);
  }
  return result;
}
