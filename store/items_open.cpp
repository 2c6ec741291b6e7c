// Loading the pair that setStorePaths named, as every mode and the exchange
// with the organizer do it.
#include "store/items_internal.h"
#include "store/report.h"

int loadStorePair() {
  initStore();
  const int result = loadStore();
  if (result == -2) {
    // loadStore leaves a new mark file's short write to its caller.
    reportDiskError(-1, kDiskWrite);
  }
  if (result < 0) {
    // Deletes only what the failed load created.
    closeStore();
    return -1;
  }
  if (itemStore.kind == kStoreSchedule) {
    readScheduleIndexFile();
  } else {
    readIndexFile();
  }
  itemStore.modifiedCount = 0;
  return 0;
}
