// The two conversions between the open data set and a text file.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "frame/critical.h"
#include "frame/settings.h"
#include "frame/frame_state.h"
#include "output/file_convert.h"
#include "output/import_order.h"
#include "platform/dos.h"
#include "store/items.h"

// Moves items between the open data set and a text file, one line at a time. Import cuts each line
// into fields by the given lengths, builds an item and stores it; export reads each record through
// the index and writes it as one line. Both work in static buffers, so two conversions cannot run
// at once. Once the file is open, a failure is kept in a status and the code still goes on to the
// close. Messages and the Esc test go through convertHooks, where either hook may be null.
ConvertHooks convertHooks;

namespace {

void tell(int message, int count = 0) {
  if (convertHooks.message != nullptr) {
    convertHooks.message(message, count);
  }
}

bool cancelled() { return convertHooks.cancelRequested != nullptr && convertHooks.cancelRequested(); }

struct FileSource {
  int handle = -1;
};

// Every read of the text file: 0 with *got, or -1 for a read error.  A read
// that DOS answered after a critical error (a drive not ready, answered with
// ignore) reports success with nothing read; it is a read error all the
// same, not the end of the file.
int readText(int handle, uint8_t *buffer, int size, uint16_t *got) {
  *got = 0;
  criticalErrorCode = -1;
  const int error = dosRead(handle, buffer, static_cast<uint16_t>(size), got);
  return error != 0 || criticalErrorCode != -1 ? -1 : 0;
}

int readFromFile(void *context, uint8_t *buffer, int size) {
  uint16_t got = 0;
  return readText(static_cast<FileSource *>(context)->handle, buffer, size, &got) != 0 ? -1 : got;
}

// Memos keep the order they come in: the new one goes after the last.
bool modeFull() { return itemStore.itemCount >= kCardItemLimit || itemStore.itemCount >= itemStore.itemLimit; }

int appendMemo(const ItemBuffer *item) {
  const int count = itemStore.itemCount;
  if (appendRecord(item->text) != 0) {
    return -1;
  }
  // The index is touched only after the record is in the data file. This entry goes last, so
  // undoing it takes the old count and moves no other entry.
  insertIndexEntry(count, 0);
  itemStore.itemCount = static_cast<int16_t>(count + 1);
  if (writeIndexFile() != 0) {
    // The memo is not stored after all: the file ends after the last item
    // again and the front of the mark file gets the old count back.
    itemStore.itemCount = static_cast<int16_t>(count);
    writeEndRecord(count);
    writeIndexFile();
    return -1;
  }
  return count;
}

// The entry at `position` goes again; the later ones move up.
void removeEntry(int position, int count) {
  // The count still includes the entry being removed: for position 1 of 4, entries 2 and 3 move to
  // 1 and 2, and the caller's lowered count hides the leftover slot.
  for (int p = position; p + 1 < count; ++p) {
    setIndexWord(p, indexWord(p + 1));
  }
}

// What appendItem does for a Telephone item, in the same order and as safe
// against a crash, with the place found from the import's kept names.
int appendTelephone(const ItemBuffer *item) {
  const int count = itemStore.itemCount;
  int position = 0;
  // Searched before anything is written, so a failed search leaves the store as it was.
  if (importInsertPosition(item->text, &position) != 0) {
    return -1;
  }
  if (appendRecord(item->text) != 0) {
    return -1;
  }
  insertIndexEntry(position, 0);
  itemStore.itemCount = static_cast<int16_t>(count + 1);
  if (writeIndexFile() != 0) {
    // The index holds count + 1 entries at this point. Lowering the count alone would keep the
    // withdrawn record's entry among the names and lose the last one.
    removeEntry(position, count + 1);
    itemStore.itemCount = static_cast<int16_t>(count);
    writeEndRecord(count);
    writeIndexFile();
    return -1;
  }
  // The new record is the last, so its 0-based number is the old count. Later searches in this
  // import compare against the bytes kept here.
  noteImportedRecord(count, item->text);
  return position;
}

// Telephone items, business cards and memos are gathered and stored many at
// a time (appendItemsAt): the places they take are those that storing them
// one by one would give (a Telephone item or a card after every item whose
// key is less or equal, earlier lines first among equal keys; a memo after
// the last), and a crash keeps every batch the mark file has taken.
struct ImportBatch {
  uint8_t records[kAppendBatchRecords][kItemSize];
  int16_t positions[kAppendBatchRecords];
  int count = 0;
  int shortened = 0;  // lines of the batch that were cut to fit
  bool on = false;
};
ImportBatch batch;

// The batch into the store.  0, or -1 with the batch not stored (shown).
int flushBatch(int mode, ConvertResult *result) {
  if (batch.count == 0) {
    return 0;
  }
  const int count = batch.count;
  const int n = itemStore.itemCount;
  batch.count = 0;
  if (mode == kModeMemo) {
    for (int i = 0; i < count; ++i) {
      batch.positions[i] = static_cast<int16_t>(n + i);
    }
  } else if (importBatchPositions(batch.records, count, batch.positions) != 0) {
    result->stored -= count;
    result->shortened -= batch.shortened;
    return -1;
  }
  if (appendItemsAt(&batch.records[0][0], batch.positions, count) != 0) {
    // The store may have taken the first lines by themselves.
    result->stored -= count - (itemStore.itemCount - n);
    result->shortened -= batch.shortened;
    return -1;
  }
  if (mode != kModeMemo) {
    noteImportedBatch(batch.records, batch.positions, count);
  }
  batch.shortened = 0;
  return 0;
}

int storeOne(const ItemBuffer *item, int mode, bool orderKept) {
  if (itemStore.usable != 0 && modeFull()) {
    tell(kConvertDataFull);
    return -1;
  }
  if (mode == kModeMemo && itemStore.usable != 0) {
    return appendMemo(item);
  }
  if (mode == kModeTelephone && orderKept && itemStore.usable != 0) {
    return appendTelephone(item);
  }
  // Business cards of a library not in order, and a store that refuses.
  return appendItem(item, 0, kCardItemLimit);
}

// Stores the item (or puts it in the batch) and counts it.  0, or -1 when
// the import stops (shown).
int storeImported(const ItemBuffer *item, int mode, bool orderKept, bool shortened, ConvertResult *result) {
  if (!batch.on) {
    if (storeOne(item, mode, orderKept) < 0) {
      return -1;
    }
    ++result->stored;
    result->shortened += shortened ? 1 : 0;
    return 0;
  }
  if (itemStore.itemCount + batch.count >= kCardItemLimit ||
      itemStore.itemCount + batch.count >= itemStore.itemLimit) {
    if (flushBatch(mode, result) != 0) {
      return -1;
    }
    tell(kConvertDataFull);
    return -1;
  }
  std::memcpy(batch.records[batch.count++], item->text, kItemSize);
  ++result->stored;
  result->shortened += shortened ? 1 : 0;
  batch.shortened += shortened ? 1 : 0;
  return batch.count == kAppendBatchRecords ? flushBatch(mode, result) : 0;
}

const char *lastComponent(const char *path) {
  const char *name = path;
  for (const char *p = path; *p != 0; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') {
      name = p + 1;
    }
  }
  return name;
}

// Reads the whole file once to see whether it is UTF-8, then goes back to its
// start.  0, or -1 for a read error.
int checkFileIsUtf8(int handle, bool *utf8) {
  static uint8_t piece[kTextReadSize];
  Utf8FileCheck check;
  for (;;) {
    uint16_t got = 0;
    if (readText(handle, piece, sizeof piece, &got) != 0) {
      return -1;
    }
    if (got == 0) {
      break;
    }
    checkUtf8Piece(&check, piece, got);
    if (check.invalid || check.ended) {
      break;
    }
  }
  *utf8 = isUtf8File(check);
  uint32_t position = 0;
  criticalErrorCode = -1;
  return dosSeek(handle, 0, kDosSeekSet, &position) == 0 ? 0 : -1;
}

}  // namespace

int importTextFile(const char *dosPath, int mode, const ItemLengths &lengths, int memoTitles,
                   ConvertResult *result) {
  *result = ConvertResult{};
  FileSource source;
  criticalErrorCode = -1;
  const int opened = dosOpen(dosPath, kDosRead, &source.handle);
  if (opened != 0) {
    tell(opened == kDosFileNotFound || opened == kDosPathNotFound ? kConvertFileNotFound : kConvertFileError);
    return -1;
  }
  bool utf8 = false;
  if (checkFileIsUtf8(source.handle, &utf8) != 0) {
    dosClose(source.handle);
    tell(kConvertFileError);
    return -1;
  }
  result->utf8 = utf8 ? 1 : 0;
  static TextLineReader reader;
  reader = TextLineReader{};
  reader.fill = readFromFile;
  reader.context = &source;
  const int characterCode = systemSettings.characterCode;
  static uint8_t line[kConvertUtf8LineLimit];
  const int lineLimit = utf8 ? kConvertUtf8LineLimit : kConvertLineLimit;
  static ImportedLine fields;
  auto split = [&](int length) {
    if (utf8) {
      result->replaced += splitFixedWidthUtf8Line(line, length, lengths, mode, &fields);
    } else {
      splitFixedWidthLine(line, length, lengths, mode, characterCode, &fields);
    }
  };
  int length = 0;
  int status = 0;
  MemoTitles titles;
  const bool withTitles = mode == kModeMemo && memoTitles;
  const bool ordered = (mode == kModeTelephone || mode == kModeBusinessCard) && beginImportOrder() == 0;
  const bool orderKept = mode == kModeTelephone && ordered;
  const bool inOrder = ordered && importOrderSorted();
  batch.count = 0;
  batch.shortened = 0;
  batch.on = itemStore.usable != 0 &&
             ((itemStore.kind == kStoreCards && ((orderKept && inOrder) || mode == kModeMemo)) ||
              (itemStore.kind == kStoreBusinessCards && mode == kModeBusinessCard && inOrder));
  if (withTitles) {
    const int got = readTextLine(&reader, line, lineLimit, &length);
    if (got < 0) {
      status = -1;
      tell(kConvertFileError);
    }
    split(got > 0 ? length : 0);
    memoTitlesFromHeader(fields, &titles);
  }
  while (status == 0) {
    const int got = readTextLine(&reader, line, lineLimit, &length);
    if (got < 0) {
      tell(kConvertFileError);
      status = -1;
      break;
    }
    if (got == 0) {
      break;
    }
    split(length);
    ItemBuffer item;
    const int verdict = buildImportedItem(fields, mode, withTitles ? &titles : nullptr, &item);
    if (verdict == kImportSkip) {
      ++result->skipped;
    } else {
      if (storeImported(&item, mode, orderKept, verdict == kImportShortened, result) < 0) {
        status = -1;
        break;
      }
    }
    if (cancelled()) {
      result->cancelled = 1;
      break;
    }
  }
  // What is gathered goes in before the result is told, whatever ended the
  // import.
  if (flushBatch(mode, result) != 0) {
    status = -1;
  }
  batch.on = false;
  dosClose(source.handle);
  if (result->shortened > 0) {
    tell(kConvertShortened, result->shortened);
  }
  return status;
}

int exportTextFile(const char *dosPath, int mode, const int *positions, int count, int memoTitles,
                   ConvertResult *result) {
  *result = ConvertResult{};
  const int total = positions != nullptr ? count : itemStore.itemCount;
  if (total <= 0) {
    tell(kConvertError);
    return -1;
  }
  static uint8_t line[kConvertExportLineSize];
  static uint8_t record[kItemSize];
  int headerLength = 0;
  const bool withTitles = mode == kModeMemo && memoTitles;
  if (withTitles) {
    // The header comes from the first memo whose every line has a title.
    bool found = false;
    // Looks through the whole mode, not just the picked positions, and does so before dosCreate,
    // so an existing file is not emptied when no memo can give a header.
    for (int p = 0; p < itemStore.itemCount && !found; ++p) {
      if (readItem(record, recordNumber(p) - 1, kItemSize) != 0) {
        return -1;
      }
      found = memoTitleHeader(record, line, &headerLength) == 1;
    }
    if (!found) {
      tell(kConvertError);
      return -1;
    }
  }
  int handle = -1;
  criticalErrorCode = -1;
  if (dosCreate(dosPath, kDosNormalAttribute, &handle) != 0) {
    tell(kConvertFileError);
    return -1;
  }
  int status = 0;
  uint32_t bytesWritten = 0;
  auto writeLine = [&](const uint8_t *bytes, int length) {
    uint16_t written = 0;
    criticalErrorCode = -1;
    const int error = dosWrite(handle, bytes, static_cast<uint16_t>(length), &written);
    bytesWritten += written;
    if (error != 0) {
      tell(kConvertFileError);
      return -1;
    }
    // DOS reports a full disk as a write without error that took fewer bytes, such as 30 of 80.
    if (written != length) {
      tell(kConvertDiskFull);
      return -1;
    }
    return 0;
  };
  if (withTitles) {
    // Has to come before the items, because they reuse the buffer that holds the header.
    status = writeLine(line, headerLength);
  }
  for (int i = 0; i < total && status == 0; ++i) {
    const int position = positions != nullptr ? positions[i] : i;
    if (position < 0 || position >= itemStore.itemCount) {
      continue;
    }
    if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
      status = -1;
      break;
    }
    const int length = exportItemLine(record, mode, withTitles, line);
    if (writeLine(line, length) != 0) {
      status = -1;
      break;
    }
    ++result->stored;
    if (cancelled()) {
      result->cancelled = 1;
      break;
    }
  }
  criticalErrorCode = -1;
  const int closed = dosClose(handle);
  if (status == 0 && closed != 0) {
    tell(kConvertFileError);
    status = -1;
  }
  // A failed export that wrote some bytes, even part of one line, leaves its file in place.
  if (status != 0 && bytesWritten == 0) {
    criticalErrorCode = -1;
    dosDelete(dosPath);
  }
  return status;
}

void convertFileName(const char *typed, char *path, int size) {
  int n = 0;
  bool dot = false;
  for (int i = 0; typed[i] != 0 && i < kConvertNameLimit && n < size - 1; ++i) {
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(typed[i])));
    // A dot in first place does not count: ".abc" becomes ".ABC.PRN", "list" becomes "LIST.PRN",
    // and "list." stays "LIST.".
    dot = dot || (i > 0 && c == '.');
    path[n++] = c;
  }
  path[n] = 0;
  // Four characters and the end byte must fit: 20 + 4 = 24 is below a size of 25. Without that
  // room the name goes without an extension.
  if (!dot && n + 4 < size) {
    std::memcpy(path + n, ".PRN", 5);
  }
}

bool protectedFileName(const char *path) {
  char name[kConvertPathSize + 8] = {};
  const char *last = lastComponent(path);
  for (int i = 0; last[i] != 0 && i < static_cast<int>(sizeof name) - 1; ++i) {
    name[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(last[i])));
  }
  // DOS drops the dot of an empty extension: "PQD@SYS." is PQD@SYS.
  for (int n = static_cast<int>(std::strlen(name)); n > 0 && name[n - 1] == '.'; --n) {
    name[n - 1] = 0;
  }
  // The directory is already off the name, so AUTOEXEC.BAT is refused in any directory.
  static const char *const kNames[] = {"PQD@SYS", "AUTOEXEC.BAT", "PQT.TMP"};
  for (const char *reserved : kNames) {
    if (std::strcmp(name, reserved) == 0) {
      return true;
    }
  }
  if (std::strncmp(name, "PQD@SEC", 7) == 0) {
    return true;
  }
  const char *dot = std::strrchr(name, '.');
  if (dot == nullptr) {
    return false;
  }
  // Any data set's files, not only the open one's: FILE CHANGE can make any
  // of them the data set in use.
  static const char *const kExtensions[] = {"TEL", "TMK", "BSI", "BMK", "MEM", "MMK", "SCH", "SMK", "CAL", "NAM"};
  for (const char *extension : kExtensions) {
    if (std::strcmp(dot + 1, extension) == 0) {
      return true;
    }
  }
  return false;
}

void resetFileConvert() { convertHooks = ConvertHooks{}; }
