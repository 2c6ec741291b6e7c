/*
 * Opens and closes the stored data of whichever mode an exchange is working on. Card modes are
 * looked up in a small table and loaded through the shared item store, the schedule has its own
 * opener into that store, and the calendar is kept apart in calendarFile. The store is shared, so
 * one mode has to be closed before the next is opened.
 */
#include "comm/exchange_files.h"

#include "store/modes.h"
#include "platform/dos.h"
#include "store/file_names.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "store/items.h"

namespace {

struct CardFiles {
  int kind;
  int dataFile, markFile;
  const char *secretData, *secretMark;
};

const CardFiles *cardFilesOf(int mode) {
  static const CardFiles kFiles[3] = {
      {kStoreCards, kFileTel, kFileTmk, kSecretDataFiles[0], kSecretMarkFiles[0]},
      {kStoreBusinessCards, kFileBsi, kFileBmk, kSecretDataFiles[1], kSecretMarkFiles[1]},
      {kStoreCards, kFileMem, kFileMmk, kSecretDataFiles[2], kSecretMarkFiles[2]},
  };
  // The table is indexed by mode, so its rows must keep the order of the ModeIds from
  // kModeTelephone to kModeMemo.
  return mode >= kModeTelephone && mode <= kModeMemo ? &kFiles[mode - kModeTelephone] : nullptr;
}

int openCardData(const CardFiles &files) {
  setStoreKind(files.kind);
  int paths = itemStore.secretSwitch != 0
                  ? setStorePaths(files.secretData, files.secretMark)
                  : setStorePaths(dataSetPath(files.dataFile), dataSetPath(files.markFile));
  if (paths != 0) {
    return -1;
  }
  return loadStorePair();
}

}  // namespace

int openModeData(int mode) {
  if (mode == kModeCalendar) {
    // A path too long to keep would leave the last calendar's path in place.
    if (setCalendarPath(dataSetPath(kFileCal)) != 0) {
      return -1;
    }
    return openCalendarFile();
  }
  if (mode == kModeSchedule) {
    return openScheduleStore();
  }
  const CardFiles *files = cardFilesOf(mode);
  return files != nullptr ? openCardData(*files) : -1;
}

int closeModeData(int mode, bool changed) {
  if (mode == kModeCalendar) {
    // As the modes do, a calendar that ends up holding no month goes.
    const bool empty = calendarFile.usable != 0 && calendarFile.count == 0;
    int written = 0;
    if (changed && !empty) {
      written = writeCalendarFile();
    } else {
      closeCalendarFile();
    }
    // An empty calendar is deleted even when nothing changed, and 0 is returned.
    if (empty) {
      dosDelete(calendarFile.path);
    }
    return written;
  }
  // A failed save still closes the store; the result is kept and returned afterwards.
  int saved = changed ? saveStore() : 0;
  closeStore();
  return saved;
}
