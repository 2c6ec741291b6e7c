// The store's state and how a mode sets it up.
#include <cstring>

#include "frame/settings.h"
#include "store/items_internal.h"
#include "store/work_areas.h"

// Keeps the global state that loading, repair and the secret check share, and the calls that
// prepare it. Kind, paths, secret switch and key are set first; loadStorePair then calls
// initStore, which empties the index before loadStore fills it. The index area is a packed array
// whose entry width follows from the kind, so the kind must be set before an entry is addressed.
ItemStore itemStore;

void resetItemStore() {
  itemStore = ItemStore{};
  storeImageClear();
}

void setStoreKind(int kind) {
  itemStore.kind = static_cast<int16_t>(kind);
  itemStore.itemLimit = static_cast<int16_t>(kind == kStoreSchedule ? kScheduleItemLimit : kCardItemLimit);
}

namespace {

// The directory part of a DOS path: everything up to the last backslash or
// the drive colon.
int directoryLength(const char *path) {
  // Stays 0 for a bare file name; "C:\A\B.DAT" gives 5, the last separator included.
  int length = 0;
  for (int i = 0; path[i] != '\0'; ++i) {
    if (path[i] == '\\' || path[i] == ':') {
      length = i + 1;
    }
  }
  return length;
}

void setWorkFilePath(const char *dataPath) {
  static const char kWorkFileName[] = "PQT.TMP";
  int length = directoryLength(dataPath);
  std::memset(itemStore.workFilePath, 0, sizeof itemStore.workFilePath);
  std::memcpy(itemStore.workFilePath, dataPath, length);
  // sizeof counts the closing zero, so the name ends the string.
  std::memcpy(itemStore.workFilePath + length, kWorkFileName, sizeof kWorkFileName);
}

}  // namespace

// Both lengths are checked before anything changes: after -1 the current and previous paths are as
// they were.
int setStorePaths(const char *dataPath, const char *markPath) {
  // A path cut to fit its slot would name another file.
  if (std::strlen(dataPath) >= kPathMaxLength || std::strlen(markPath) >= kPathMaxLength) {
    return -1;
  }
  std::memcpy(itemStore.previousDataPath, itemStore.dataPath, kPathSlotSize);
  std::memcpy(itemStore.previousMarkPath, itemStore.markPath, kPathSlotSize);
  std::memset(itemStore.dataPath, 0, kPathSlotSize);
  std::memset(itemStore.markPath, 0, kPathSlotSize);
  std::strcpy(itemStore.dataPath, dataPath);
  std::strcpy(itemStore.markPath, markPath);
  setWorkFilePath(dataPath);
  return 0;
}

void setSecretSwitch(int on) { itemStore.secretSwitch = static_cast<int16_t>(on != 0 ? 1 : 0); }

void setScrambleKey(uint8_t key) { itemStore.scrambleKey = key; }

void initStore() {
  std::memset(storeAreas.indexArea, 0, kIndexAreaSize);
  storeForgetPages();
  itemStore.recordsPerPage = static_cast<int16_t>(systemSettings.functionKeyDisplay == 1 ? 17 : 19);
}

int storeEntrySize() { return itemStore.kind == kStoreSchedule ? kScheduleKeySize : 2; }

uint8_t *storeEntry(int position) { return storeAreas.indexArea + position * storeEntrySize(); }

// `count` is the number before the removal, at least 1. With count 5 and position 1, entries 2 to
// 4 move down and entry 4 is zeroed. itemCount is left to the caller.
void storeRemoveEntry(int position, int count) {
  int size = storeEntrySize();
  std::memmove(storeEntry(position), storeEntry(position + 1), (count - position - 1) * size);
  std::memset(storeEntry(count - 1), 0, size);
}

// `count` is the number before the insert; position == count appends without moving anything. The
// caller raises itemCount, as adoptScheduleRecord does.
void storeInsertEntry(int position, int count, const uint8_t *entry) {
  int size = storeEntrySize();
  std::memmove(storeEntry(position + 1), storeEntry(position), (count - position) * size);
  std::memcpy(storeEntry(position), entry, size);
}
