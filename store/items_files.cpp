// Opening, saving and closing a data set, and the test of a directory.
#include <algorithm>
#include <utility>
#include <cstring>

#include "frame/critical.h"
#include "platform/data_lock.h"
#include "platform/dos.h"
#include "platform/vectors.h"
#include "store/items_internal.h"
#include "store/report.h"

uint8_t storeMarkImage[kMarkFileSize];

namespace {

// What the front of the mark file held after its last write that went
// through, and how far from the start a write that did not may have changed
// it.  A short write leaves the first part of the new front before the rest
// of the old one; the next write of the front, though its count is smaller,
// must cover those bytes again, or an index that is neither the old nor the
// new one stays behind for the next load to take as an operation cut short.
struct MarkFront {
  uint8_t saved[kMarkFileSize];
  int unsure = 0;  // bytes from the start that may be half new
};
MarkFront markFront;

constexpr int kOpenErrorExit = 4;
constexpr uint16_t kDisketteCountBits = 0x00C0;
constexpr uint32_t kSingleDriveByte = 0x504;

// Creates (or empties) a file of the store's own: 0 or the DOS error.  The
// secret area's files are for their owner's eyes only.
int createFile(const char *path, int *handle) {
  criticalErrorCode = -1;
  return dosCreate(path, itemStore.secretSwitch != 0 ? kDosOwnerOnlyAttribute : kDosNormalAttribute, handle);
}

void deleteFile(const char *path) {
  criticalErrorCode = -1;
  dosDelete(path);
}

// The scratch file once a long front was written: it holds the mark file's
// content before that write, and the next long front goes into it.
struct MarkScratch {
  int handle = -1;
  char path[kPathSlotSize + 4] = {};
};
MarkScratch markScratch;

void dropMarkScratch() {
  if (markScratch.handle >= 0) {
    storeCloseHandle(&markScratch.handle);
    deleteFile(markScratch.path);
  }
}

// Opened, or created when it does not exist: 0 or the DOS error, *created
// 1 for a new file.  It is only ever created as a new file, so an open that
// said "not found" of a file that is there after all (a disk that answered
// wrongly, another program's rename at that moment) cannot empty it; it is
// then opened once more.
int openOrCreate(const char *path, int *handle, int16_t *created) {
  *created = 0;
  int error = storeOpenReadWrite(path, handle);
  if (error != kDosFileNotFound) {
    return error;
  }
  criticalErrorCode = -1;
  error = dosCreateNew(path, itemStore.secretSwitch != 0 ? kDosOwnerOnlyAttribute : kDosNormalAttribute, handle);
  if (error == kDosFileExists) {
    // Still not found: a link to nothing, which has no file to open or make.
    error = storeOpenReadWrite(path, handle);
    return error == kDosFileNotFound ? kDosAccessDenied : error;
  }
  *created = static_cast<int16_t>(error == kDosOk ? 1 : 0);
  return error;
}

// The data file: opened, or created when it does not exist.  0 or the DOS error.
int openDataFile() {
  int handle = -1;
  const int error = openOrCreate(itemStore.dataPath, &handle, &itemStore.createdData);
  if (error == kDosOk) {
    itemStore.dataHandle = handle;
  }
  return error;
}

// A new mark file is the count 0 and 30000 zeros: never what the index
// memory held, which may be another data set's, or the secret area's.
// 0, -1 after a reported failure, -2 for a short write (not reported).
int writeNewMarkFile() {
  std::memset(storeMarkImage, 0, sizeof storeMarkImage);
  uint16_t written = 0;
  criticalErrorCode = -1;
  int error = dosWrite(itemStore.markHandle, storeMarkImage, kMarkFileSize, &written);
  if (storeCheck(error, kDiskWrite) != 0) {
    return -1;
  }
  return written < kMarkFileSize ? -2 : 0;
}

// The mark file: opened, or created and filled.  A failure that no critical
// error explains ends the program, unless the store is quiet (a reload that
// is tried again).
int openMarkFile() {
  int handle = -1;
  const int error = openOrCreate(itemStore.markPath, &handle, &itemStore.createdMark);
  if (error != kDosOk) {
    if (storeQuietDepth == 0) {
      reportDiskError(error, kDiskOpen);
      reportFatal(kOpenErrorExit);
    }
    return -1;
  }
  itemStore.markHandle = handle;
  return itemStore.createdMark != 0 ? writeNewMarkFile() : 0;
}

int primeCache() {
  int count = itemStore.itemCount;
  int perPage = itemStore.recordsPerPage;
  int pages = (count + perPage - 1) / perPage;
  int records = 0;
  for (int page = 0; page < pages && page < 2; ++page) {
    bool failed = false;
    storeRecordAddress(page * perPage, &failed);
    if (failed) {
      return -1;
    }
    records += (count - page * perPage) < perPage ? count - page * perPage : perPage;
  }
  return records;
}

int commitFile(int handle) {
  criticalErrorCode = -1;
  return storeCheck(dosCommit(handle), kDiskWrite);
}

void closePair(const char *dataPath, const char *markPath) {
  const DataWriteScope writing;
  dropMarkScratch();
  storeCloseHandle(&itemStore.dataHandle);
  storeCloseHandle(&itemStore.markHandle);
  if (itemStore.usable != 0) {
    if (itemStore.itemCount == 0) {
      deleteFile(dataPath);
      deleteFile(markPath);
    }
  } else {
    // After a failed load only what that load made goes again: a data file
    // it could not read is still the user's.
    if (itemStore.createdMark != 0) {
      deleteFile(markPath);
    }
    if (itemStore.createdData != 0) {
      deleteFile(dataPath);
    }
  }
  itemStore.usable = 0;
  itemStore.createdData = itemStore.createdMark = 0;
  storeForgetPages();
  storeImageClear();
}

}  // namespace

int loadStore() {
  const DataWriteScope writing;
  ItemStore &store = itemStore;
  // A pair still open from before would lose its handles here.
  dropMarkScratch();
  storeCloseHandle(&store.dataHandle);
  storeCloseHandle(&store.markHandle);
  store.itemCount = 0;
  store.usable = 0;
  store.createdData = store.createdMark = 0;
  store.repaired = 0;
  store.movePending = 0;
  storeForgetPages();
  storeImageClear();
  mapSingleFloppy(store.dataPath);
  if (storeRefuseForeignSecretPair() != 0) {
    return -1;
  }
  int error = openDataFile();
  if (error != kDosOk) {
    if (storeQuietDepth == 0) {
      reportDiskError(error, kDiskOpen);
    }
    return -3;
  }
  int result = openMarkFile();
  if (result != 0) {
    return result;
  }
  int got = 0;
  if (storeReadAt(store.markHandle, 0, storeMarkImage, kMarkFileSize, &got) != 0) {
    return -1;
  }
  std::memset(storeMarkImage + got, 0, kMarkFileSize - got);
  std::memcpy(markFront.saved, storeMarkImage, kMarkFileSize);
  markFront.unsure = 0;
  uint32_t dataSize = 0;
  criticalErrorCode = -1;
  if (storeCheck(dosSeek(store.dataHandle, 0, kDosSeekEnd, &dataSize), kDiskRead) != 0) {
    return -1;
  }
  if (storeLoadIndex(got, dataSize) != 0) {
    store.itemCount = 0;
    return -1;
  }
  if (storeImageLoad() != 0) {
    store.itemCount = 0;
    return -1;
  }
  store.usable = 1;
  int records = primeCache();
  if (records < 0) {
    store.usable = 0;
    return -1;
  }
  return records;
}

int readIndexFile() { return itemStore.usable != 0 ? 0 : -1; }

int readScheduleIndexFile() { return readIndexFile(); }

namespace {

// Linux copies a write into a file a page at a time, and a process killed
// meanwhile stops at a page boundary.  A front inside the file's first page
// is written whole or not at all; a longer one could be left half new.
constexpr int kFrontInOneWrite = 4096;

// Beside PQDTOOL.TMK, PQDTOOL.$TM.
void scratchMarkPath(char *out, int size) {
  std::memset(out, 0, static_cast<size_t>(size));
  const char *path = itemStore.markPath;
  int dot = -1;
  int length = static_cast<int>(std::strlen(path));
  for (int i = 0; i < length; ++i) {
    if (path[i] == '.') {
      dot = i;
    } else if (path[i] == '\\' || path[i] == ':') {
      dot = -1;
    }
  }
  int stem = dot >= 0 ? dot : length;
  std::memcpy(out, path, static_cast<size_t>(stem));
  char extension[5] = {'.', '$', 'M', 'K', '\0'};
  for (int i = 0; i < 2 && dot >= 0 && dot + 1 + i < length; ++i) {
    extension[2 + i] = path[dot + 1 + i];
  }
  std::memcpy(out + stem, extension, sizeof extension);
}

// Where names cannot be exchanged the scratch file takes the mark file's
// place and the mark file is opened again.
int renameOverMarkFile() {
  criticalErrorCode = -1;
  int result = storeCheck(dosRename(markScratch.path, itemStore.markPath), kDiskWrite);
  if (result != 0) {
    dropMarkScratch();
    return result;
  }
  // The old handle names the file that was replaced.  The scratch handle
  // names the new one too, but under the scratch name; it stays only when
  // the mark file cannot be opened again.
  storeCloseHandle(&itemStore.markHandle);
  int reopened = -1;
  if (storeOpenReadWrite(itemStore.markPath, &reopened) == kDosOk && criticalErrorCode == -1) {
    storeCloseHandle(&markScratch.handle);
    itemStore.markHandle = reopened;
  } else {
    storeCloseHandle(&reopened);
    itemStore.markHandle = markScratch.handle;
    markScratch.handle = -1;
  }
  return 0;
}

// The whole of storeMarkImage into the scratch file, which then swaps names
// with the mark file in one step: the disk holds the old mark file or the
// new one whatever moment the process is killed.  0, -1 after a reported
// failure, -2 for a short write; after a failure the mark file is as it was.
int replaceMarkFile() {
  if (markScratch.handle < 0) {
    scratchMarkPath(markScratch.path, sizeof markScratch.path);
    if (storeCheck(createFile(markScratch.path, &markScratch.handle), kDiskWrite) != 0) {
      markScratch.handle = -1;
      return -1;
    }
  }
  int result = storeWriteAt(markScratch.handle, 0, storeMarkImage, kMarkFileSize);
  if (result != 0) {
    return result;
  }
  criticalErrorCode = -1;
  int error = dosExchange(markScratch.path, itemStore.markPath);
  if (error == kDosInvalidFunction) {
    return renameOverMarkFile();
  }
  if (storeCheck(error, kDiskWrite) != 0) {
    return -1;
  }
  std::swap(itemStore.markHandle, markScratch.handle);
  return 0;
}

// The front; with `whole` the rest of the file's 30002 bytes as they were
// read behind it.
int writeFront(bool whole) {
  int count = itemStore.itemCount;
  int bytes = count * storeEntrySize();
  storeMarkImage[0] = static_cast<uint8_t>(count & 0xFF);
  storeMarkImage[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
  std::memcpy(storeMarkImage + 2, storeEntry(0), bytes);
  // Past the new front the bytes go back to what they were before a failed
  // write changed them; behind that the file has not been touched.
  int front = std::max(2 + bytes, markFront.unsure);
  bool replace = front > kFrontInOneWrite;
  int length = replace || whole ? kMarkFileSize : front;
  std::memcpy(storeMarkImage + 2 + bytes, markFront.saved + 2 + bytes, length - (2 + bytes));
  if (replace) {
    int replaced = replaceMarkFile();
    if (replaced == 0) {
      std::memcpy(markFront.saved, storeMarkImage, kMarkFileSize);
      markFront.unsure = 0;
    }
    return replaced;
  }
  // One write inside the first page, so that a process killed meanwhile
  // leaves the old front or the new one, never half of each.
  int result = storeWriteAt(itemStore.markHandle, 0, storeMarkImage, length);
  if (result == 0) {
    std::memcpy(markFront.saved, storeMarkImage, length);
    markFront.unsure = 0;
    return 0;
  }
  // A write refused after part of it went through is as unsure as a short
  // one.  The front that went through last is put back at once: a caller
  // that undoes its operation writes a front of its own next, and that one,
  // cut short by the same disk, would leave a third index, neither old nor
  // new, that the next load might take for an operation cut short and
  // finish over records that are still in use.
  markFront.unsure = length;
  if (storeWriteSilently(itemStore.markHandle, 0, markFront.saved, length) == 0) {
    markFront.unsure = 0;
  }
  return result;
}

}  // namespace

int storeWriteIndex() { return writeFront(false); }

int storeWriteWholeIndex() { return writeFront(true); }

int storeSyncFront() {
  int bytes = itemStore.itemCount * storeEntrySize();
  uint8_t count[2] = {static_cast<uint8_t>(itemStore.itemCount & 0xFF),
                      static_cast<uint8_t>((itemStore.itemCount >> 8) & 0xFF)};
  bool same = markFront.unsure == 0 && std::memcmp(markFront.saved, count, 2) == 0 &&
              std::memcmp(markFront.saved + 2, storeEntry(0), bytes) == 0;
  return same ? 0 : storeWriteIndex();
}

int writeIndexFile() {
  const DataWriteScope writing;
  if (itemStore.usable == 0) {
    return storeRefuse();
  }
  return storeWriteIndex();
}

int writeScheduleIndexFile() { return writeIndexFile(); }

int saveStore() {
  const DataWriteScope writing;
  ItemStore &store = itemStore;
  // A store that was never loaded changed nothing on the disk.
  if (store.usable == 0 || store.itemCount == 0) {
    store.modifiedCount = 0;
    return 0;
  }
  // A front that failed before goes first: until it is written the end
  // record's slot may still be named in the mark file.  When it fails again
  // (shown once), the rest waits for the next save.
  if (storeSyncFront() != 0 || finishDelete() != 0) {
    return -1;
  }
  int result = writeEndRecord(store.itemCount);
  if (store.modifiedCount > 0) {
    if (compactDataFile(store.dataHandle) != 0) {
      result = -1;
    }
    // The mode goes on after a failed save: it needs its data file open.
    int error = storeOpenReadWrite(store.dataPath, &store.dataHandle);
    if (storeCheck(error, kDiskOpen) != 0) {
      store.dataHandle = -1;
      result = -1;
    }
  }
  if (writeIndexFile() != 0) {
    result = -1;
  }
  if (store.dataHandle >= 0 && commitFile(store.dataHandle) != 0) {
    result = -1;
  }
  if (commitFile(store.markHandle) != 0) {
    result = -1;
  }
  store.modifiedCount = 0;
  return result;
}

void closeStore() { closePair(itemStore.dataPath, itemStore.markPath); }

void closeOldStore() { closePair(itemStore.previousDataPath, itemStore.previousMarkPath); }

void mapSingleFloppy(const char *path) {
  if ((biosEquipmentList() & kDisketteCountBits) != 0) {
    return;
  }
  uint8_t drive = (path[0] == 'B' || path[0] == 'b') && path[1] == ':' ? 1 : 0;
  if (lowMemoryByte(kSingleDriveByte) != drive) {
    setLowMemoryByte(kSingleDriveByte, drive);
  }
}

int testWriteAccess() {
  const DataWriteScope writing;
  static const char *const kTestNames[] = {"@dmmy",  "@dmmy0", "@dmmy1", "@dmmy2", "@dmmy3", "@dmmy4",
                                           "@dmmy5", "@dmmy6", "@dmmy7", "@dmmy8", "@dmmy9"};
  const char *path = itemStore.dataPath;
  mapSingleFloppy(path);
  int driveLength = path[0] != '\0' && path[1] == ':' ? 2 : 0;
  int directoryEnd = driveLength;
  for (int i = driveLength; path[i] != '\0'; ++i) {
    if (path[i] == '\\') {
      directoryEnd = i + 1;
    }
  }
  bool slashStart = (driveLength > 0 && path[0] == '/') ||
                    (directoryEnd > driveLength && path[driveLength] == '/') || path[directoryEnd] == '/';
  if (slashStart) {
    reportDiskError(kDosPathNotFound, kDiskOpen);
    return -1;
  }
  char testPath[kPathSlotSize + 8] = {};
  std::memcpy(testPath, path, directoryEnd);
  int error = kDosFileExists;
  int handle = -1;
  // Never over an existing file, never through a link: a name that is taken
  // is somebody's (or a leftover of a crash); the next name will do.
  for (const char *name : kTestNames) {
    std::strcpy(testPath + directoryEnd, name);
    criticalErrorCode = -1;
    error = dosCreateNew(testPath, kDosNormalAttribute, &handle);
    if (error != kDosFileExists) {
      break;
    }
  }
  if (storeCheck(error, kDiskOpen) != 0) {
    return -1;
  }
  storeCloseHandle(&handle);
  deleteFile(testPath);
  return 0;
}
