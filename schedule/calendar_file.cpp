// The calendar file and its month records.
#include "schedule/calendar_file.h"

#include <cstring>

#include "frame/critical.h"
#include "platform/data_lock.h"
#include "platform/dos.h"
#include "schedule/dates.h"

CalendarReporting calendarReporting;
CalendarFile calendarFile;

void resetCalendarFile() { calendarFile = CalendarFile{}; }

namespace {

constexpr int kDiskOpenKind = 1;
constexpr int kDiskReadKind = 2;
constexpr int kDiskWriteKind = 3;
constexpr int kCopyBlock = 4096;
constexpr uint8_t kDamagedLow = 0x00;
constexpr uint8_t kDamagedHigh = 0xFF;

bool validMonth(int year, int month) {
  return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12;
}

void nextMonth(int *year, int *month) {
  if (++*month > 12) {
    *month = 1;
    ++*year;
  }
}

// Failures told so far, so a caller can see whether a step told its own.
int failuresTold = 0;

int reportError(int error, int kind) {
  ++failuresTold;
  if (calendarReporting.diskError != nullptr) {
    calendarReporting.diskError(error, kind);
  }
  return -1;
}

void showMessage(int box) {
  ++failuresTold;
  if (calendarReporting.showMessage != nullptr) {
    calendarReporting.showMessage(box);
  }
}

// The store's rule for one DOS call: an error is reported with its kind, and
// a call that said it worked after an ignored critical error did not reach
// the disk either.  0 or -1.
int check(int error, int kind) {
  if (error != kDosOk) {
    return reportError(error, kind);
  }
  if (criticalErrorCode == -1) {
    return 0;
  }
  return reportError(criticalErrorCode == kCriticalWriteProtect ? 0 : kDosNotReady, kind);
}

void closeHandle(int *handle) {
  if (*handle >= 0) {
    criticalErrorCode = -1;
    dosClose(*handle);
  }
  *handle = -1;
}

// The new file is written beside the old one under the same name with the
// extension "$CA", so the rename never crosses a drive.
void scratchPath(char *out, int size) {
  std::memset(out, 0, static_cast<size_t>(size));
  int dot = -1;
  int length = static_cast<int>(std::strlen(calendarFile.path));
  for (int i = 0; i < length; ++i) {
    if (calendarFile.path[i] == '.') {
      dot = i;
    } else if (calendarFile.path[i] == '\\' || calendarFile.path[i] == ':') {
      dot = -1;
    }
  }
  int stem = dot >= 0 ? dot : length;
  std::memcpy(out, calendarFile.path, static_cast<size_t>(stem));
  std::memcpy(out + stem, ".$CA", 5);
}

int writeAll(int handle, const uint8_t *bytes, int count) {
  uint16_t written = 0;
  criticalErrorCode = -1;
  if (check(dosWrite(handle, bytes, static_cast<uint16_t>(count), &written), kDiskWriteKind) != 0) {
    return -1;
  }
  if (written < count) {
    return reportError(-1, kDiskWriteKind);  // a full disk
  }
  return 0;
}

int copyBlocks(int source, int target, uint32_t from, uint32_t *copied) {
  criticalErrorCode = -1;
  if (check(dosSeek(source, static_cast<int32_t>(from), kDosSeekSet, nullptr), kDiskReadKind) != 0) {
    return -1;
  }
  uint8_t block[kCopyBlock];
  uint32_t left = calendarFile.fileSize - from;
  while (left > 0) {
    uint16_t want = static_cast<uint16_t>(left < kCopyBlock ? left : kCopyBlock);
    uint16_t got = 0;
    criticalErrorCode = -1;
    if (check(dosRead(source, block, want, &got), kDiskReadKind) != 0) {
      return -1;
    }
    if (got == 0) {
      break;  // the file is shorter than it was: nothing more to keep
    }
    if (writeAll(target, block, got) != 0) {
      return -1;
    }
    left -= got;
    *copied += got;
  }
  return 0;
}

// What the old file holds beyond `from`, copied to the new file.
int copyTail(int target, uint32_t from, uint32_t *copied) {
  if (calendarFile.fileSize <= from) {
    return 0;
  }
  if (calendarFile.handle >= 0) {
    return copyBlocks(calendarFile.handle, target, from, copied);
  }
  // The file was written but could not be opened again afterwards: what lies
  // beyond the records is still in it, and must not be dropped unseen.
  int source = -1;
  criticalErrorCode = -1;
  if (check(dosOpen(calendarFile.path, kDosRead, &source), kDiskReadKind) != 0) {
    return -1;
  }
  int result = copyBlocks(source, target, from, copied);
  closeHandle(&source);
  return result;
}

// The new file whole: its size goes to *size.
int writeNewFile(const char *scratch, uint32_t *size) {
  int target = -1;
  criticalErrorCode = -1;
  if (check(dosCreate(scratch, kDosNormalAttribute, &target), kDiskWriteKind) != 0) {
    return -1;
  }
  int front = (calendarFile.count + 1) * kMonthRecordSize;
  int result = writeAll(target, calendarFile.records, front);
  *size = static_cast<uint32_t>(front);
  if (result == 0 && calendarFile.keepTail != 0) {
    result = copyTail(target, static_cast<uint32_t>(front), size);
  }
  if (result == 0) {
    criticalErrorCode = -1;
    result = check(dosCommit(target), kDiskWriteKind);
  }
  criticalErrorCode = -1;
  int closed = dosClose(target);
  if (result == 0) {
    result = check(closed, kDiskWriteKind);
  }
  return result;
}

uint8_t yearByte(int year) { return static_cast<uint8_t>(year - kYearBase); }

uint8_t *recordAt(int index) { return calendarFile.records + index * kMonthRecordSize; }

// Index of the month's record or -1, for a month in range.
int findMonth(int year, int month) {
  if (!validMonth(year, month)) {
    return -1;
  }
  int index = 0;
  return findMonthRecord(yearByte(year), month, &index) == 0 ? index : -1;
}

void loadMonth(int year, int month, uint8_t flags[kMonthDays]) {
  std::memset(flags, 0, kMonthDays);
  int index = findMonth(year, month);
  if (index < 0) {
    return;
  }
  int days = monthLength(year, month);
  for (int day = 1; day <= days; ++day) {
    flags[day - 1] = static_cast<uint8_t>(testDayBit(index, day));
  }
}

int saveMonth(int year, int month, const uint8_t flags[kMonthDays]) {
  if (!validMonth(year, month)) {
    return 0;
  }
  int days = monthLength(year, month);
  int index = ensureMonthRecord(year, month);
  if (index < 0) {
    for (int day = 1; day <= days; ++day) {
      if (flags[day - 1] != 0) {
        return -1;
      }
    }
    return 0;
  }
  for (int day = 1; day <= days; ++day) {
    setDayBit(index, day, flags[day - 1]);
  }
  return 0;
}

// Month order of two records' year and month bytes.
int monthKey(int yearByteValue, int month) { return yearByteValue * 12 + month; }

// Bytes the last successful replace left in the file.
uint32_t writtenSize = 0;

// The replace went through: the disk holds what memory holds, so the change
// stands whatever follows.  The file is opened again only for the handle
// that the next replace copies any bytes beyond the records from; when that
// open fails, that replace opens the file itself.
void holdWrittenFile() {
  calendarFile.usable = 1;
  calendarFile.fileSize = writtenSize;
  calendarFile.keepTail = 1;
  int handle = -1;
  criticalErrorCode = -1;
  if (dosOpen(calendarFile.path, kDosReadWrite, &handle) == kDosOk) {
    calendarFile.handle = handle;
  }
}

}  // namespace

int setCalendarPath(const char *path) {
  if (std::strlen(path) >= kCalendarPathSize - 2) {
    return -1;  // cut to fit, it would name another file
  }
  std::memset(calendarFile.path, 0, sizeof calendarFile.path);
  std::strcpy(calendarFile.path, path);
  return 0;
}

int openCalendarFile() {
  const DataWriteScope writing;
  closeHandle(&calendarFile.handle);
  calendarFile.count = 0;
  calendarFile.usable = 0;
  calendarFile.fileSize = 0;
  calendarFile.keepTail = 1;
  std::memset(calendarFile.records, 0, sizeof calendarFile.records);

  int handle = -1;
  criticalErrorCode = -1;
  int error = dosOpen(calendarFile.path, kDosReadWrite, &handle);
  if (error == kDosFileNotFound) {
    // Only ever a new file: an open that missed a file that is there must
    // not lead to a create that empties it.
    criticalErrorCode = -1;
    error = dosCreateNew(calendarFile.path, kDosNormalAttribute, &handle);
    if (error == kDosFileExists) {
      // Still not found: a link to nothing, which has no file to open or make.
      criticalErrorCode = -1;
      error = dosOpen(calendarFile.path, kDosReadWrite, &handle);
      error = error == kDosFileNotFound ? kDosAccessDenied : error;
    }
  }
  if (error != kDosOk) {
    // An unexplained open error would end the program through the disk
    // error rule; the Calendar works on without stored highlights instead.
    if (error == kDosAccessDenied) {
      showMessage(kCalendarOpenErrorBox);
    } else if (error == kDosFailOnInt24) {
      check(error, kDiskOpenKind);  // not ready or write-protected: its own box
    }
    return -1;
  }
  calendarFile.handle = handle;

  uint32_t size = 0;
  criticalErrorCode = -1;
  if (check(dosSeek(handle, 0, kDosSeekEnd, &size), kDiskReadKind) != 0) {
    closeHandle(&calendarFile.handle);
    return -1;
  }
  criticalErrorCode = -1;
  if (check(dosSeek(handle, 0, kDosSeekSet, nullptr), kDiskReadKind) != 0) {
    closeHandle(&calendarFile.handle);
    return -1;
  }
  uint16_t want = static_cast<uint16_t>(size < kCalendarReadLimit ? size : kCalendarReadLimit);
  uint16_t got = 0;
  criticalErrorCode = -1;
  if (want > 0 && check(dosRead(handle, calendarFile.records, want, &got), kDiskReadKind) != 0) {
    std::memset(calendarFile.records, 0, sizeof calendarFile.records);
    closeHandle(&calendarFile.handle);
    return -1;
  }
  // A file of fewer than 12 bytes holds no month record, only (part of) the
  // trailing one; the count is never negative.
  int records = got / kMonthRecordSize - 1;
  calendarFile.count = static_cast<int16_t>(records > 0 ? records : 0);
  // What was read past the records is the trailing record (or the first
  // record beyond the 2400th); bytes of a cut record go, so the trailing
  // record is whole.
  int held = (calendarFile.count + 1) * kMonthRecordSize;
  if (got < held) {
    std::memset(calendarFile.records + got, 0, static_cast<size_t>(held - got));
  }
  calendarFile.fileSize = size;
  calendarFile.usable = 1;
  return 0;
}

void closeCalendarFile() {
  closeHandle(&calendarFile.handle);
  calendarFile.usable = 0;
}

int writeCalendarFile() {
  const DataWriteScope writing;
  if (calendarFile.usable == 0) {
    // Nothing was read: writing would replace the user's file with nothing.
    closeHandle(&calendarFile.handle);
    return -1;
  }
  char scratch[kCalendarPathSize + 4];
  scratchPath(scratch, sizeof scratch);
  int result = writeNewFile(scratch, &writtenSize);
  if (result == 0) {
    // The old file is closed before the rename, as DOS wants; what it held
    // beyond the records has been copied.
    closeHandle(&calendarFile.handle);
    criticalErrorCode = -1;
    result = check(dosRename(scratch, calendarFile.path), kDiskWriteKind);
    if (result != 0) {
      criticalErrorCode = -1;
      dosDelete(scratch);
      // Open again so that a later try still has the old file's tail.
      int handle = -1;
      criticalErrorCode = -1;
      if (dosOpen(calendarFile.path, kDosReadWrite, &handle) == kDosOk) {
        calendarFile.handle = handle;
      }
      return -1;
    }
    calendarFile.usable = 0;
    return 0;
  }
  criticalErrorCode = -1;
  dosDelete(scratch);  // the old file stays as it was
  return -1;
}

int commitCalendarFile() {
  if (calendarFile.usable == 0) {
    // The file could not be read, so nothing may be written over it and the
    // change cannot be kept.  It is read again for what it holds; when that
    // fails without saying why, the failed write is what the user is told.
    const int told = failuresTold;
    if (openCalendarFile() == 0 || failuresTold == told) {
      reportError(kDosAccessDenied, kDiskWriteKind);
    }
    return -1;
  }
  if (writeCalendarFile() != 0) {
    // Memory goes back to what the old file, still on the disk, holds.
    openCalendarFile();
    return -1;
  }
  holdWrittenFile();
  return 0;
}

int findMonthRecord(int yearByteValue, int month, int *index) {
  for (int i = 0; i < calendarFile.count; ++i) {
    const uint8_t *record = recordAt(i);
    // A damaged year byte must not end the scan: a month stored after it
    // would look missing and get a second record.
    if (record[0] == kDamagedLow || record[0] == kDamagedHigh) {
      continue;
    }
    if (record[0] == yearByteValue && record[1] == month) {
      *index = i;
      return 0;
    }
  }
  *index = calendarFile.count;
  return -1;
}

int ensureMonthRecord(int year, int month) {
  if (!validMonth(year, month)) {
    return -1;
  }
  int index = 0;
  if (findMonthRecord(yearByte(year), month, &index) == 0) {
    return index;
  }
  if (calendarFile.count >= kMonthRecordLimit) {
    return -1;
  }
  uint8_t *record = recordAt(index);
  // The new record takes the trailing record's place; a new trailing record
  // follows it.  Within the 14406 bytes while count < 2400.
  record[0] = yearByte(year);
  record[1] = static_cast<uint8_t>(month);
  std::memset(record + 2, 0, 4);
  std::memset(record + kMonthRecordSize, 0, kMonthRecordSize);
  ++calendarFile.count;
  return index;
}

const uint8_t *monthRecord(int index) {
  if (index < 0 || index >= calendarFile.count) {
    return nullptr;
  }
  return recordAt(index);
}

int testDayBit(int index, int day) {
  if (index < 0 || index >= calendarFile.count || day < 1 || day > 31) {
    return 0;
  }
  const uint8_t *bits = recordAt(index) + 2;
  return (bits[(day - 1) / 8] >> (7 - (day - 1) % 8)) & 1;
}

void setDayBit(int index, int day, int value) {
  if (index < 0 || index >= calendarFile.count || day < 1 || day > 31) {
    return;
  }
  uint8_t *bits = recordAt(index) + 2;
  uint8_t mask = static_cast<uint8_t>(0x80 >> ((day - 1) % 8));
  if (value != 0) {
    bits[(day - 1) / 8] |= mask;
  } else {
    bits[(day - 1) / 8] &= static_cast<uint8_t>(~mask);
  }
}

void loadMonthPair(int year, int month, uint8_t first[kMonthDays], uint8_t second[kMonthDays]) {
  loadMonth(year, month, first);
  nextMonth(&year, &month);
  loadMonth(year, month, second);
}

int saveMonthPair(int year, int month, const uint8_t first[kMonthDays], const uint8_t second[kMonthDays]) {
  int result = saveMonth(year, month, first);
  nextMonth(&year, &month);
  if (saveMonth(year, month, second) != 0) {
    result = -1;
  }
  return result;
}

int dayHighlighted(int year, int month, int day) {
  if (!validMonth(year, month) || day < 1 || day > monthLength(year, month)) {
    return 0;
  }
  return testDayBit(findMonth(year, month), day);
}

uint32_t monthHighlights(int year, int month) {
  int index = findMonth(year, month);
  if (index < 0) {
    return 0;
  }
  uint32_t mask = 0;
  int days = monthLength(year, month);
  for (int day = 1; day <= days; ++day) {
    if (testDayBit(index, day) != 0) {
      mask |= 1u << (day - 1);
    }
  }
  return mask;
}

int highlightDay(int year, int month, int day) {
  if (!validMonth(year, month) || day < 1 || day > monthLength(year, month)) {
    return -1;
  }
  int index = ensureMonthRecord(year, month);
  if (index < 0) {
    showMessage(kCalendarFullBox);
    return -1;
  }
  setDayBit(index, day, 1);
  return 0;
}

void clearMonthHighlights(int year, int month) {
  int index = findMonth(year, month);
  if (index >= 0) {
    std::memset(recordAt(index) + 2, 0, 4);
  }
}

int clearHighlightsThrough(int year, int month) {
  const DataWriteScope writing;
  if (calendarFile.usable == 0) {
    return commitCalendarFile();  // refused, and told
  }
  int end = monthKey(yearByte(year), month);
  int kept = 0;
  for (int i = 0; i < calendarFile.count; ++i) {
    uint8_t *record = recordAt(i);
    int key = monthKey(record[0], record[1]);
    if (key < end) {
      continue;
    }
    if (key == end) {
      std::memset(record + 2, 0, 4);
    }
    std::memmove(recordAt(kept), record, kMonthRecordSize);
    ++kept;
  }
  std::memset(recordAt(kept), 0, static_cast<size_t>((calendarFile.count - kept + 1) * kMonthRecordSize));
  calendarFile.count = static_cast<int16_t>(kept);
  // The file is made anew from what was kept: no bytes of the old one after it.
  calendarFile.keepTail = 0;
  return commitCalendarFile();
}
