// The store's DOS calls: the critical-error code is cleared before each one
// and every failure goes through the one reporting rule.
#include "frame/critical.h"
#include "platform/dos.h"
#include "store/items_internal.h"
#include "store/report.h"

int storeQuietDepth = 0;

namespace {

void report(int error, int kind) {
  if (storeQuietDepth == 0) {
    reportDiskError(error, kind);
  }
}

}  // namespace

int storeCheck(int error, int kind) {
  if (error != kDosOk) {
    report(error, kind);
    return -1;
  }
  if (criticalErrorCode == -1) {
    return 0;
  }
  if (criticalErrorCode == kCriticalWriteProtect) {
    report(0, kind);
    return -1;
  }
  // A drive that was not ready: after the ignore DOS says the transfer
  // worked, but nothing reached the disk.  Taking that as success would let
  // an item look stored that is not.
  report(kDosNotReady, kind);
  return -1;
}

namespace {

int seekFor(int handle, uint32_t offset, int kind) {
  criticalErrorCode = -1;
  return storeCheck(dosSeek(handle, static_cast<int32_t>(offset), kDosSeekSet, nullptr), kind);
}

}  // namespace

int storeReadAt(int handle, uint32_t offset, void *buffer, int count, int *got) {
  *got = 0;
  if (seekFor(handle, offset, kDiskRead) != 0) {
    return -1;
  }
  uint16_t transferred = 0;
  criticalErrorCode = -1;
  int error = dosRead(handle, buffer, static_cast<uint16_t>(count), &transferred);
  if (storeCheck(error, kDiskRead) != 0) {
    return -1;
  }
  *got = transferred;
  return 0;
}

int storeWriteAt(int handle, uint32_t offset, const void *buffer, int count) {
  if (seekFor(handle, offset, kDiskWrite) != 0) {
    return -1;
  }
  uint16_t written = 0;
  criticalErrorCode = -1;
  int error = dosWrite(handle, buffer, static_cast<uint16_t>(count), &written);
  if (storeCheck(error, kDiskWrite) != 0) {
    return -1;
  }
  if (written < count) {
    report(-1, kDiskWrite);
    return -2;
  }
  return 0;
}

int storeWriteSilently(int handle, uint32_t offset, const void *buffer, int count) {
  criticalErrorCode = -1;
  if (dosSeek(handle, static_cast<int32_t>(offset), kDosSeekSet, nullptr) != kDosOk || criticalErrorCode != -1) {
    return -1;
  }
  uint16_t written = 0;
  int error = dosWrite(handle, buffer, static_cast<uint16_t>(count), &written);
  return error == kDosOk && criticalErrorCode == -1 && written == count ? 0 : -1;
}

int storeOpenReadWrite(const char *path, int *handle) {
  criticalErrorCode = -1;
  return dosOpen(path, kDosReadWrite, handle);
}

void storeCloseHandle(int *handle) {
  if (*handle >= 0) {
    criticalErrorCode = -1;
    dosClose(*handle);
  }
  *handle = -1;
}

int storeRefuse() {
  // The data set could not be loaded: writing now would put records where
  // the store does not know what the file holds.
  reportDiskError(kDosInvalidHandle, kDiskWrite);
  return -1;
}
