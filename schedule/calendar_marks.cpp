// The morning and afternoon marks of the Calendar's days.
#include "schedule/calendar_marks.h"

#include <algorithm>
#include <cstring>

#include "frame/critical.h"
#include "platform/dos.h"
#include "schedule/calendar_file.h"
#include "schedule/dates.h"
#include "schedule/schedule_items.h"
#include "store/items.h"

namespace {

// Reads the key entries of schedule files and turns them into morning and afternoon marks for two
// successive months. readScheduleKeys opens the data file only to learn its size, then reads the
// mark file, drops the keys that fail keySound and packs the rest at the front of the caller's
// area. addScheduleMarks then runs over such keys and ORs their marks into the day arrays.
// Failures are reported through calendarReporting, which the calendar file uses too.
constexpr int kNoon = 12;
constexpr uint8_t kNone = 0xFF;
constexpr int kOpenKind = 1;
constexpr int kReadKind = 2;
// Record numbers run one past the limit while an operation is under way,
// and the end record follows them.
constexpr int kHighestRecord = kScheduleItemLimit + 2;

int minutesOf(uint8_t hour, uint8_t minute) { return hour * 60 + minute; }

void reportRead(int error) {
  if (calendarReporting.diskError != nullptr) {
    calendarReporting.diskError(error, kReadKind);
  }
}

// Opens a file for reading: 0 with the handle, 2 when it does not exist,
// -1 after a reported failure (a missing directory too when asked).
int openForReading(const char *path, int *handle, bool directoryMustExist) {
  criticalErrorCode = -1;
  int error = dosOpen(path, kDosRead, handle);
  if (error == kDosPathNotFound && directoryMustExist) {
    if (calendarReporting.diskError != nullptr) {
      calendarReporting.diskError(error, kOpenKind);
    }
    return -1;
  }
  if (error == kDosFileNotFound || error == kDosPathNotFound) {
    return kDosFileNotFound;
  }
  if (error != kDosOk) {
    reportRead(error);
    return -1;
  }
  return 0;
}

// Bytes read from the front of a file, at most `capacity`; -1 on a failure.
int readFront(int handle, uint8_t *buffer, int capacity) {
  uint16_t got = 0;
  // A read can return kDosOk and still have set criticalErrorCode, so it is reset here and tested
  // afterwards; such a read is reported as kDosNotReady.
  criticalErrorCode = -1;
  int error = dosRead(handle, buffer, static_cast<uint16_t>(capacity), &got);
  if (error != kDosOk || criticalErrorCode != -1) {
    reportRead(error != kDosOk ? error : kDosNotReady);
    return -1;
  }
  return got;
}

bool keySound(const uint8_t *key, int dataRecords) {
  // Bytes 10 and 11 hold the record number, low byte first, counted from 1: with 40 data records,
  // 40 passes while 0 and 41 fail.
  int record = key[10] | (key[11] << 8);
  if (record < 1 || record > std::min(dataRecords, kHighestRecord)) {
    return false;
  }
  ScheduleKey entry;
  std::memcpy(&entry, key, sizeof entry);
  return scheduleKeySound(entry);
}

}  // namespace

// An hour of FFh means no time. A start at 12:00 or later gives afternoon whatever the end. 9:00
// to 12:00 is still morning, 9:00 to 12:01 is both, and 11:00 to 10:00 is both because 600 minutes
// lie before 660.
uint8_t scheduleMarkOfKey(const uint8_t *key) {
  const uint8_t startHour = key[3], startMinute = key[4], endHour = key[5], endMinute = key[6];
  if (startHour == kNone) {
    return kMarkBoth;
  }
  if (startHour >= kNoon) {
    return kMarkAfternoon;
  }
  if (endHour == kNone) {
    return kMarkMorning;
  }
  if (endHour < kNoon) {
    // An end before the start runs past midnight into the next morning.
    return minutesOf(endHour, endMinute) < minutesOf(startHour, startMinute) ? kMarkBoth : kMarkMorning;
  }
  return endHour == kNoon && endMinute == 0 ? kMarkMorning : kMarkBoth;
}

void addScheduleMarks(const uint8_t *keys, int count, int year, int month, uint8_t first[32], uint8_t second[32]) {
  // December is followed by January of the next year: 1999 with month 12 looks for 2000 with month
  // 1.
  const int nextYear = month == 12 ? year + 1 : year;
  const int nextMonth = month == 12 ? 1 : month + 1;
  for (int i = 0; i < count; ++i) {
    const uint8_t *key = keys + i * kScheduleKeySize;
    const int keyYear = key[0] + kYearBase;
    const int day = key[2];
    // The day becomes an array index, so one outside 1 to 31 must not get past here.
    if (day < 1 || day > 31) {
      continue;
    }
    if (keyYear == year && key[1] == month) {
      first[day - 1] |= scheduleMarkOfKey(key);
    } else if (keyYear == nextYear && key[1] == nextMonth) {
      second[day - 1] |= scheduleMarkOfKey(key);
    }
  }
}

int readScheduleKeys(const char *dataPath, const char *markPath, uint8_t *area, int capacity, int *kept,
                     bool directoryMustExist) {
  *kept = 0;
  // A missing data file gives no keys even when the mark file exists, since record numbers are
  // checked against the data file's size.
  int data = -1;
  int opened = openForReading(dataPath, &data, directoryMustExist);
  if (opened != 0) {
    return opened < 0 ? -1 : 0;
  }
  uint32_t dataSize = 0;
  criticalErrorCode = -1;
  int error = dosSeek(data, 0, kDosSeekEnd, &dataSize);
  criticalErrorCode = -1;
  dosClose(data);
  if (error != kDosOk) {
    reportRead(error);
    return -1;
  }
  int mark = -1;
  opened = openForReading(markPath, &mark, directoryMustExist);
  if (opened != 0) {
    return opened < 0 ? -1 : 0;
  }
  const int limit = std::min(capacity / kScheduleKeySize, static_cast<int>(kScheduleItemLimit));
  const int want = 2 + limit * kScheduleKeySize;
  uint8_t countBytes[2] = {0, 0};
  int got = readFront(mark, countBytes, 2);
  int keyBytes = 0;
  if (got == 2) {
    keyBytes = readFront(mark, area, want - 2);
  }
  criticalErrorCode = -1;
  dosClose(mark);
  if (got < 0 || keyBytes < 0) {
    return -1;
  }
  if (got != 2) {
    return 0;
  }
  const int word = static_cast<int16_t>(countBytes[0] | (countBytes[1] << 8));
  // The count word is signed, so FFFFh reads as -1 and becomes 0; a count of 50 over bytes for 30
  // whole keys becomes 30.
  const int count = std::clamp(word, 0, std::min(limit, keyBytes / kScheduleKeySize));
  const int dataRecords = static_cast<int>(dataSize / kItemSize);
  for (int i = 0; i < count; ++i) {
    const uint8_t *key = area + i * kScheduleKeySize;
    if (keySound(key, dataRecords)) {
      // *kept never exceeds i, so packing overwrites no key still to be checked. Until a key is
      // dropped source and target are the same, which memmove allows.
      std::memmove(area + *kept * kScheduleKeySize, key, kScheduleKeySize);
      ++*kept;
    }
  }
  return 0;
}

int readOtherAreaKeys(const char *dataPath, const char *markPath, uint8_t *area, int capacity) {
  int kept = 0;
  // A failed read counts as no keys, so the caller cannot tell it from an empty schedule.
  return readScheduleKeys(dataPath, markPath, area, capacity, &kept, false) == 0 ? kept : 0;
}
