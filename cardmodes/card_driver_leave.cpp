// Opening the mode's data set, leaving the mode with its save, and the
// reopening cycle after the data set's base name was changed.
#include <cstring>

#include "cardmodes/card_driver.h"
#include "store/file_names.h"
#include "frame/frame_state.h"
#include "store/items.h"

namespace {

constexpr int kLeave = 7;

// The mode's pair: named from the base name, or the secret area's own.
int setModePaths() {
  const CardModeTable *table = cardDriver.table;
  if (itemStore.secretSwitch != 0) {
    return setStorePaths(table->secretDataPath, table->secretMarkPath);
  }
  return setStorePaths(dataSetPath(table->dataFile), dataSetPath(table->markFile));
}

void blankCachedEndRecord() {
  if (itemStore.usable == 0) {
    return;
  }
  uint8_t *end = itemAddress(itemStore.itemCount);
  if (end != nullptr) {
    std::memset(end, kBlankByte, kItemSize - 1);
  }
}

int leaveMode(int next) {
  if (next == kLeave && cardDriver.saveFailed != 0) {
    // After a failed save, leaving the program does not try again.
    closeStore();
    return next;
  }
  if (saveStore() != 0) {
    cardDriver.saveFailed = 1;
    showHomeView();
    return 0;
  }
  closeStore();
  return next;
}

// Back to the data set of the default base name in the data directory.
int loadDefaultDataSet() {
  setDataSetBaseName(kDefaultBaseName);
  if (setModePaths() != 0) {
    return -1;
  }
  if (testWriteAccess() != 0) {
    return -1;
  }
  return loadStorePair();
}

}  // namespace

int startCardStore() {
  setModePaths();
  if (loadStorePair() != 0 && itemStore.secretSwitch == 0 && std::strcmp(dataSetNames.baseName, kDefaultBaseName) != 0) {
    loadDefaultDataSet();
  }
  blankCachedEndRecord();
  return itemStore.usable != 0 ? 0 : -1;
}

int obeyModeChoice(int mode) {
  const int own = cardDriver.table->mode;
  if (mode == kLeave) {
    if (cardDriver.listView != kListHome || cardDriver.panelView == kPanelItem) {
      showHomeView();
      return 0;
    }
    if (frameState.dataInState != 0) {
      // As F2: the IN state ends and the home view comes back.
      switchInOut();
      return 0;
    }
    return leaveMode(kLeave);
  }
  if (mode == own) {
    showHomeView();
    return 0;
  }
  return leaveMode(mode);
}

void changeDataSetFiles() {
  char oldData[kPathSlotSize];
  char oldMark[kPathSlotSize];
  std::memcpy(oldData, itemStore.dataPath, kPathSlotSize);
  std::memcpy(oldMark, itemStore.markPath, kPathSlotSize);
  if (saveStore() != 0 || setModePaths() != 0) {
    restorePreviousBaseName();
    return;
  }
  closeOldStore();
  bool loaded = testWriteAccess() == 0 && loadStorePair() == 0;
  if (!loaded) {
    restorePreviousBaseName();
    setStorePaths(oldData, oldMark);
    loaded = testWriteAccess() == 0 && loadStorePair() == 0;
  }
  if (!loaded) {
    // Neither the new files nor the old ones open: rather than asking the
    // user again and again, back to the default data set.
    loadDefaultDataSet();
  }
  blankCachedEndRecord();
  if (cardDriver.table->loadLabels != nullptr) {
    cardDriver.table->loadLabels();
  }
}
