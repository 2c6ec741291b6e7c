// Storing, changing and deleting schedule items.  As in the card modes each
// operation writes its records first and the front of the mark file last, so
// a process killed midway leaves the old data set or the new one, which the
// store's loader can always make whole.
#include <cstring>

#include "platform/data_lock.h"
#include "store/file_names.h"
#include "schedule/schedule_items.h"
#include "store/items.h"
#include "store/modes.h"
#include "store/report.h"

namespace {

constexpr const char *kSecretDataPath = kSecretDataFiles[kModeSchedule - 1];
constexpr const char *kSecretMarkPath = kSecretMarkFiles[kModeSchedule - 1];

// The stored text ends with its last character: separators and line breaks
// after it are dropped, then the text end and zeros.
void trimScheduleText(ItemBuffer *text, LineLengths *lines) {
  int length = textLength(text->text, 0);
  while (length > 0 && (text->text[length - 1] == kFieldSeparator || text->text[length - 1] == kLineBreak)) {
    --length;
  }
  if (length < kItemSize) {
    text->text[length] = kTextEnd;
    std::memset(text->text + length + 1, 0, kItemSize - length - 1);
  }
  splitLines(text, lines, kScheduleLineWidth);
}

void insertKey(int position, int count, const ScheduleKey &key) {
  uint8_t *base = scheduleKeyAddress(0);
  std::memmove(base + (position + 1) * kScheduleKeySize, base + position * kScheduleKeySize,
               static_cast<size_t>(count - position) * kScheduleKeySize);
  setScheduleKeyAt(position, key);
}

void removeKey(int position, int count) {
  uint8_t *base = scheduleKeyAddress(0);
  std::memmove(base + position * kScheduleKeySize, base + (position + 1) * kScheduleKeySize,
               static_cast<size_t>(count - position - 1) * kScheduleKeySize);
  std::memset(base + (count - 1) * kScheduleKeySize, 0, kScheduleKeySize);
}

// An operation on a store that is not loaded: the store reports the refusal.
int refuseUnloaded() {
  writeScheduleIndexFile();
  return -1;
}

// A short write may have left the front of the mark file half new; written
// once more it says what memory says.
void rewriteAfterShortWrite(int result) {
  if (result == -2) {
    writeScheduleIndexFile();
  }
}

}  // namespace

int insertScheduleItem(ItemBuffer *text, LineLengths *lines, const ScheduleItem &item, int *position) {
  const DataWriteScope writing;
  const int count = itemStore.itemCount;
  if (count >= kScheduleItemLimit) {
    reportMessage(kReportDataFull);
    return -1;
  }
  if (!isValidDate(item.date)) {
    return -1;
  }
  int p = findScheduleInsertPosition(item, -1);
  if (p == -2) {
    return -2;
  }
  trimScheduleText(text, lines);
  if (appendRecord(text->text) != 0) {
    return -1;
  }
  insertKey(p, count, makeScheduleKey(item, count + 1));
  itemStore.itemCount = static_cast<int16_t>(count + 1);
  int written = writeScheduleIndexFile();
  if (written != 0) {
    // Nothing is stored after all: the key goes and the file ends after the
    // last item again.
    removeKey(p, count + 1);
    itemStore.itemCount = static_cast<int16_t>(count);
    writeEndRecord(count);
    rewriteAfterShortWrite(written);
    return -1;
  }
  if (position != nullptr) {
    *position = p;
  }
  return 0;
}

int updateScheduleItem(ItemBuffer *text, LineLengths *lines, const ScheduleItem &item, int *position) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return refuseUnloaded();
  }
  if (finishDelete() != 0) {
    return -1;
  }
  const int count = itemStore.itemCount;
  const int own = item.keyIndex;
  const int record = item.record;
  if (own < 0 || own >= count || recordNumber(own) != record + 1 || !isValidDate(item.date)) {
    return -1;
  }
  int p = findScheduleInsertPosition(item, own);
  if (p == -2) {
    return -2;
  }
  trimScheduleText(text, lines);
  uint8_t previous[kItemSize];
  if (readItem(previous, record, kItemSize) != 0) {
    return -1;
  }
  // Two steps, so that a crash between the record and the mark file cannot
  // leave the new text under the old key or the old text under the new one.
  // First the new text goes behind the end record and the mark file names it
  // there with the new key: until that write the disk holds the old item,
  // from then on the new one (the loader would finish the move).
  const int spare = count + 1;
  if (writeUpdateSpare(text->text) != 0) {
    return -1;
  }
  static uint8_t before[kScheduleItemLimit * kScheduleKeySize];
  std::memcpy(before, scheduleKeyAddress(0), static_cast<size_t>(count) * kScheduleKeySize);
  auto restore = [&] { std::memcpy(scheduleKeyAddress(0), before, static_cast<size_t>(count) * kScheduleKeySize); };
  removeKey(own, count);
  insertKey(p, count - 1, makeScheduleKey(item, spare + 1));
  int written = writeScheduleIndexFile();
  if (written != 0) {
    restore();
    rewriteAfterShortWrite(written);
    return -1;
  }
  if (writeItem(text->text, record, kItemSize) != 0) {
    // A short write may have left half the new text over the old one.
    writeItem(previous, record, kItemSize);
    restore();
    writeScheduleIndexFile();
    return -1;
  }
  setRecordNumber(p, record + 1);
  writeUpdatedIndex();
  if (position != nullptr) {
    *position = p;
  }
  return 0;
}

int deleteScheduleItem(int keyIndex) { return deleteItem(keyIndex); }

int deleteUnmarkedScheduleItems(const Date &endDate) {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return refuseUnloaded();
  }
  const int count = itemStore.itemCount;
  const int32_t last = dateKey(endDate);
  static uint8_t before[kScheduleItemLimit * kScheduleKeySize];
  std::memcpy(before, scheduleKeyAddress(0), static_cast<size_t>(count) * kScheduleKeySize);
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    ScheduleKey key = scheduleKeyAt(i);
    if (key.mark == 0 && dateKey(keyDate(key)) <= last) {
      continue;
    }
    if (kept != i) {
      setScheduleKeyAt(kept, key);
    }
    ++kept;
  }
  std::memset(scheduleKeyAddress(kept), 0, static_cast<size_t>(count - kept) * kScheduleKeySize);
  itemStore.itemCount = static_cast<int16_t>(kept);
  return compactAndReload(before, count);
}

int openScheduleStore() {
  setStoreKind(kStoreSchedule);
  int paths = itemStore.secretSwitch != 0 ? setStorePaths(kSecretDataPath, kSecretMarkPath)
                                          : setStorePaths(dataSetPath(kFileSch), dataSetPath(kFileSmk));
  if (paths != 0) {
    return -1;
  }
  return loadStorePair();
}

int saveScheduleStore() { return saveStore(); }

void closeScheduleStore() { closeStore(); }
