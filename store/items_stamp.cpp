// The stamp of a secret data file, read without opening the data set: the
// secret area checks it before the password opens the area, so before
// loadStore could finish an operation that a crash cut short.
#include "frame/critical.h"
#include "frame/messages.h"
#include "platform/dos.h"
#include "store/items_internal.h"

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

}  // namespace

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
  if (count < 0) {
    return -1;
  }
  int data = -1;
  opened = openForReading(dataPath, &data);
  if (opened != 0) {
    return opened > 0 ? 0 : -1;
  }
  static uint8_t block[kRecordsPerRead * kItemSize];
  result = -1;
  for (int first = count; first <= kCardItemLimit + kSpareSlots && result < 0; first += kRecordsPerRead) {
    if (storeReadAt(data, static_cast<uint32_t>(first) * kItemSize, block, sizeof block, &got) != 0 || got == 0) {
      break;
    }
    for (int r = 0; r < got / kItemSize; ++r) {
      if (endRecordBytes(block + r * kItemSize)) {
        *stamp = block[r * kItemSize + kItemSize - 1];
        result = 1;
        break;
      }
    }
  }
  storeCloseHandle(&data);
  if (result < 0 && count == 0 && got == 0) {
    return 0;  // an empty data set has no items to stamp
  }
  return result;
}
