// The stamp of a secret data file, read without opening the data set: the
// secret area checks it before the password opens the area, so before
// loadStore could finish an operation that a crash cut short.
#include "frame/critical.h"
#include "platform/dos.h"
#include "store/items_internal.h"
#include "store/report.h"

namespace {

constexpr int kRecordsPerRead = 42;

// An end record as it lies on the disk, plain or scrambled with the key
// that its own last byte carries.
bool endRecordBytes(const uint8_t *raw) {
  bool plain = true;
  for (int i = 0; i < kItemSize - 1 && plain; ++i) {
    plain = raw[i] == kBlankByte;
  }
  if (plain) {
    return true;
  }
  uint8_t key = raw[kItemSize - 1];
  uint8_t filler = static_cast<uint8_t>((kBlankByte + kBlankByte) ^ key);
  for (int i = 0; i < kItemSize - 2; ++i) {
    if (raw[i] != filler) {
      return false;
    }
  }
  return raw[kItemSize - 2] == static_cast<uint8_t>(((kBlankByte + key) & 0xFF) ^ key);
}

// 0 opened, 1 the file does not exist, -1 another failure (reported).
int openForReading(const char *path, int *handle) {
  criticalErrorCode = -1;
  int error = dosOpen(path, kDosRead, handle);
  if (error == kDosFileNotFound || error == kDosPathNotFound) {
    return 1;
  }
  return storeCheck(error, kDiskOpen);
}

// The first end record at or after record `first`, before record `end`.
// 1 with *stamp set, 0 when there is none, -1 when a read failed (reported);
// *bytes counts what the reads brought.
int findEndRecord(int data, int first, int end, uint8_t *stamp, int *bytes) {
  static uint8_t block[kRecordsPerRead * kItemSize];
  for (; first < end; first += kRecordsPerRead) {
    int got = 0;
    if (storeReadAt(data, static_cast<uint32_t>(first) * kItemSize, block, sizeof block, &got) != 0) {
      return -1;
    }
    if (got == 0) {
      return 0;
    }
    *bytes += got;
    for (int r = 0; r < got / kItemSize && first + r < end; ++r) {
      if (endRecordBytes(block + r * kItemSize)) {
        *stamp = block[r * kItemSize + kItemSize - 1];
        return 1;
      }
    }
  }
  return 0;
}

}  // namespace

int storeRefuseForeignSecretPair() {
  if (itemStore.secretSwitch == 0) {
    return 0;
  }
  uint8_t stamp = 0;
  const int found = readEndRecordStamp(itemStore.dataPath, itemStore.markPath, &stamp);
  if (found == -1) {
    return -1;  // the read failure has been shown
  }
  if (found == kStampMissing || (found == 1 && stamp != itemStore.scrambleKey)) {
    // Damage, or the files of another registration: unscrambled with this
    // key they would be garbage, and a load would mend them into garbage on
    // the disk.  They stay as they are, for the user to put right.
    reportDiskError(kDosGeneralFailure, kDiskRead);
    return -1;
  }
  return 0;
}

int readEndRecordStamp(const char *dataPath, const char *markPath, uint8_t *stamp) {
  int mark = -1;
  int opened = openForReading(markPath, &mark);
  if (opened != 0) {
    return opened > 0 ? 0 : -1;
  }
  uint8_t countBytes[2] = {0, 0};
  int got = 0;
  int result = storeReadAt(mark, 0, countBytes, 2, &got);
  storeCloseHandle(&mark);
  if (result != 0) {
    return -1;
  }
  int count = got == 2 ? static_cast<int16_t>(countBytes[0] | (countBytes[1] << 8)) : 0;
  int data = -1;
  opened = openForReading(dataPath, &data);
  if (opened != 0) {
    return opened > 0 ? 0 : -1;
  }
  constexpr int kLastSlot = kCardItemLimit + kSpareSlots + 1;
  // A count that no sound mark file holds, or one that finds no end record
  // behind it, is damage that loadStore will rebuild from the records before
  // the first end record; that end record carries the stamp then.  Refusing
  // here would lock the user out of data the loader can mend.
  int bytes = 0;
  result = 0;
  if (count >= 0 && count < kLastSlot) {
    result = findEndRecord(data, count, kLastSlot, stamp, &bytes);
  }
  if (result == 0 && count != 0) {
    bytes = 0;
    result = findEndRecord(data, 0, kLastSlot, stamp, &bytes);
  }
  storeCloseHandle(&data);
  if (result == 0) {
    // An empty data file has no items to stamp; records without any end
    // record could be anybody's.
    return bytes == 0 ? 0 : kStampMissing;
  }
  return result;
}
