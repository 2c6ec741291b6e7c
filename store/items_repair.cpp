// What loadStore does with the count and the index it read: nothing read
// from a file is trusted until it has been checked against the data file.
//
// - The count must be 0 to the mode's limit and the mark file must hold that
//   many entries; every record number must name a record of the data file,
//   and only once.  A pair that fails is reported and its index rebuilt from
//   the records before the end record (the Schedule keeps the keys that are
//   sound).  So is a data file that holds records but has no mark file.
// - Record numbers above the count with the rest sound are what a delete or
//   a compaction leaves when it is cut short: the compaction is finished.
// - A record where the end record belongs, followed by an end record, is
//   what an append cut short before its mark file leaves (it writes its end
//   record first), and also a delete of the last record cut short before
//   its end record: neither happened, and the end record goes over it.  A
//   whole record there that ends the file (the DOS program wrote the item
//   before its end record) is indexed, without a mark (a schedule item,
//   whose key is lost, under 1 January 1901).  More records there without
//   an end record after them mean the files do not belong together: they
//   are reported and indexed too.
// - A record cut short by the end of the file whose text and text end are
//   whole is made whole again (zeros after the text end), not dropped.
// - Business cards get their group head flags from the texts, and Schedule
//   keys out of the Schedule's order are put back in order (reported).
// - The end record is written where it belongs when it is not there.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "frame/critical.h"
#include "platform/dos.h"
#include "schedule/dates.h"
#include "schedule/schedule_items.h"
#include "store/items_internal.h"
#include "store/report.h"
#include "store/work_areas.h"

namespace {

constexpr int kMaxRecordNumber = 0x3FFF;
constexpr int kRecordsPerRead = 42;

// The records of the data file as they lie on the disk and as plain text.
struct Records {
  std::vector<uint8_t> raw;
  std::vector<uint8_t> plain;
  int count = 0;
  const uint8_t *rawAt(int slot) const { return raw.data() + slot * kItemSize; }
  const uint8_t *plainAt(int slot) const { return plain.data() + slot * kItemSize; }
};

int readRecords(int count, Records *records) {
  records->raw.assign(static_cast<size_t>(count) * kItemSize, 0);
  for (int first = 0; first < count; first += kRecordsPerRead) {
    int n = std::min(kRecordsPerRead, count - first);
    int got = 0;
    if (storeReadAt(itemStore.dataHandle, static_cast<uint32_t>(first) * kItemSize,
                    records->raw.data() + first * kItemSize, n * kItemSize, &got) != 0) {
      return -1;
    }
  }
  records->plain = records->raw;
  if (itemStore.secretSwitch != 0) {
    unscrambleRecords(itemStore.scrambleKey, records->plain.data(), count);
  }
  records->count = count;
  return 0;
}

// The first end record at or after `from`, or the number of records read.
int firstEndRecord(const Records &records, int from) {
  for (int slot = from; slot < records.count; ++slot) {
    if (storeIsEndRecord(records.rawAt(slot))) {
      return slot;
    }
  }
  return records.count;
}

// A Schedule key whose date cannot exist would send the modes that show it
// (month grids, day lists) past their tables; one whose times cannot exist
// would show as "30:00".
bool scheduleDateSound(const uint8_t *key) {
  ScheduleKey entry;
  std::memcpy(&entry, key, sizeof entry);
  return scheduleKeySound(entry);
}

bool numbersSound(int count, int highest) {
  std::vector<uint8_t> seen(static_cast<size_t>(highest) + 1, 0);
  for (int p = 0; p < count; ++p) {
    int number = recordNumber(p);
    if (number < 1 || number > highest || seen[number] != 0) {
      return false;
    }
    if (itemStore.kind == kStoreSchedule && !scheduleDateSound(storeEntry(p))) {
      return false;
    }
    seen[number] = 1;
  }
  return true;
}

bool numbersAboveCount(int count) {
  for (int p = 0; p < count; ++p) {
    if (recordNumber(p) > count) {
      return true;
    }
  }
  return false;
}

void setGroupHeadsFrom(const Records &records) {
  int count = itemStore.itemCount;
  for (int p = 0; p < count; ++p) {
    bool head = p == 0 || compareItemText(records.plainAt(recordNumber(p - 1) - 1),
                                          records.plainAt(recordNumber(p) - 1), 0) != 0;
    setGroupHeadFlag(p, head ? 1 : 0);
  }
}

// Indexes the records in slots from .. end-1 that are neither empty nor
// copies of an indexed one, moving them down so the file stays dense, and
// merges them into the order.  The number indexed, or -1.
int adoptRecords(int from, int end, const Records &records) {
  int count = itemStore.itemCount;
  std::unordered_set<std::string_view> indexed;
  for (int p = 0; p < count; ++p) {
    indexed.insert(std::string_view(reinterpret_cast<const char *>(records.plainAt(recordNumber(p) - 1)), kItemSize));
  }
  struct Adopted {
    int source;
    int slot;
  };
  std::vector<Adopted> adopted;
  int next = count;
  for (int slot = from; slot < end && next < itemStore.itemLimit; ++slot) {
    const uint8_t *plain = records.plainAt(slot);
    if (textLength(plain, 0) == 0 ||
        indexed.count(std::string_view(reinterpret_cast<const char *>(plain), kItemSize)) != 0) {
      continue;
    }
    if (slot != next && storeWriteRaw(itemStore.dataHandle, next, records.rawAt(slot)) != 0) {
      storeForgetPages();
      return -1;
    }
    adopted.push_back({slot, next});
    ++next;
  }
  storeForgetPages();
  if (adopted.empty()) {
    return 0;
  }
  // Equal keys keep the order of the file, and go after the items already
  // indexed, as a new item would.
  std::stable_sort(adopted.begin(), adopted.end(), [&](const Adopted &a, const Adopted &b) {
    return storeCompareItems(records.plainAt(a.source), records.plainAt(b.source)) < 0;
  });
  std::vector<IndexWord> merged;
  merged.reserve(count + adopted.size());
  size_t j = 0;
  for (int p = 0; p < count; ++p) {
    const uint8_t *existing = records.plainAt(recordNumber(p) - 1);
    while (j < adopted.size() && storeCompareItems(existing, records.plainAt(adopted[j].source)) > 0) {
      merged.push_back(static_cast<IndexWord>(adopted[j++].slot + 1));
    }
    merged.push_back(indexWord(p));
  }
  for (; j < adopted.size(); ++j) {
    merged.push_back(static_cast<IndexWord>(adopted[j].slot + 1));
  }
  itemStore.itemCount = static_cast<int16_t>(merged.size());
  for (size_t p = 0; p < merged.size(); ++p) {
    setIndexWord(static_cast<int>(p), merged[p]);
  }
  if (itemStore.kind == kStoreBusinessCards) {
    // Group heads follow from the order; the merged records are in memory.
    Records moved;
    moved.plain.assign(static_cast<size_t>(next) * kItemSize, 0);
    std::memcpy(moved.plain.data(), records.plain.data(), static_cast<size_t>(count) * kItemSize);
    for (const Adopted &a : adopted) {
      std::memcpy(moved.plain.data() + a.slot * kItemSize, records.plainAt(a.source), kItemSize);
    }
    moved.count = next;
    setGroupHeadsFrom(moved);
  }
  return static_cast<int>(adopted.size());
}

// The Schedule's keys cannot be made up from the records: the sound keys
// (those that name a record before the end record, once, with a date that
// exists) stay, and records
// that no key names get one for the first day the program knows (1 January
// 1901, no times, no alarm), where the user finds them.
void rebuildScheduleKeys(const uint8_t *keys, int keyCount, int highest, int recordsBeforeEnd) {
  std::vector<uint8_t> used(static_cast<size_t>(highest) + 1, 0);
  std::vector<uint8_t> kept;
  for (int i = 0; i < keyCount; ++i) {
    const uint8_t *key = keys + i * kScheduleKeySize;
    int number = key[10] | (key[11] << 8);
    if (number >= 1 && number <= recordsBeforeEnd && used[number] == 0 && scheduleDateSound(key)) {
      used[number] = 1;
      kept.insert(kept.end(), key, key + kScheduleKeySize);
    }
  }
  std::vector<uint8_t> keysOut;
  int total = static_cast<int>(kept.size() / kScheduleKeySize);
  for (int slot = 0; slot < recordsBeforeEnd && total < itemStore.itemLimit; ++slot) {
    if (used[slot + 1] != 0) {
      continue;
    }
    uint8_t key[kScheduleKeySize] = {1, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0};
    key[10] = static_cast<uint8_t>((slot + 1) & 0xFF);
    key[11] = static_cast<uint8_t>((slot + 1) >> 8);
    keysOut.insert(keysOut.end(), key, key + kScheduleKeySize);
    ++total;
  }
  keysOut.insert(keysOut.end(), kept.begin(), kept.end());
  std::memset(storeAreas.indexArea, 0, kIndexAreaSize);
  if (!keysOut.empty()) {
    std::memcpy(storeAreas.indexArea, keysOut.data(), keysOut.size());
  }
  itemStore.itemCount = static_cast<int16_t>(keysOut.size() / kScheduleKeySize);
}

// A schedule record that an insert cut short left where the end record
// belongs (record number `number`) has no key: it goes to 1 January 1901,
// where the records of a rebuilt index go, after the items of that day.
void adoptScheduleRecord(int number) {
  int count = itemStore.itemCount;
  ScheduleKey key;
  key.recordLow = static_cast<uint8_t>(number & 0xFF);
  key.recordHigh = static_cast<uint8_t>(number >> 8);
  int position = 0;
  while (position < count && compareScheduleKeys(scheduleKeyAt(position), key) != -1) {
    ++position;
  }
  storeInsertEntry(position, count, reinterpret_cast<const uint8_t *>(&key));
  itemStore.itemCount = static_cast<int16_t>(count + 1);
}

// A record that an append was writing when it was killed may be in the file
// only in part: Linux copies a write a page at a time and stops between
// pages, and a record crosses a page boundary at its byte 128 or 256 now and
// then.  Behind the part written lies the rest of the end record it was
// written over, and scrambled the whole text is garbled by it.  Only a whole
// record, its text end with nothing but zeros behind it as every item is
// stored, is an item.
bool wholeRecord(const uint8_t *plain) {
  const int length = textLength(plain, 0);
  for (int i = length + 1; i < kItemSize; ++i) {
    if (plain[i] != 0) {
      return false;
    }
  }
  return length < kItemSize;
}

// The group head flags follow from the texts in display order.  True when
// one was wrong.
bool mendGroupHeads(const Records &records) {
  int count = itemStore.itemCount;
  std::vector<IndexWord> before(static_cast<size_t>(count));
  for (int p = 0; p < count; ++p) {
    before[p] = indexWord(p);
  }
  setGroupHeadsFrom(records);
  for (int p = 0; p < count; ++p) {
    if (indexWord(p) != before[p]) {
      return true;
    }
  }
  return false;
}

// A data file cut inside a record: when the record's text and its text end
// are there, the rest is the zeros behind them, and the record is written
// whole again (its bytes as they are, the zeros behind).  Only a record
// before any end record counts: bytes behind the end record mean nothing.
// The new size of the data file, or -1 after a failure.
int64_t mendCutRecord(uint32_t dataSize) {
  const int whole = static_cast<int>(dataSize / kItemSize);
  const int present = static_cast<int>(dataSize % kItemSize);
  if (present == 0 || whole >= kMaxRecordNumber) {
    return dataSize;
  }
  uint8_t raw[kItemSize];
  int got = 0;
  if (storeReadRaw(itemStore.dataHandle, whole, raw, &got) != 0) {
    return -1;
  }
  const bool secret = itemStore.secretSwitch != 0;
  // Zeros as they lie on the disk: scrambled, each is the key, the last
  // byte is not scrambled.
  std::memset(raw + present, secret ? itemStore.scrambleKey : 0, kItemSize - present);
  raw[kItemSize - 1] = 0;
  uint8_t plain[kItemSize];
  std::memcpy(plain, raw, kItemSize);
  storeToPlain(plain);
  int length = textLength(plain, 0);
  if (length == 0 || length >= present) {
    return dataSize;  // no text, or its end is missing
  }
  for (int i = length + 1; i < present; ++i) {
    if (plain[i] != 0) {
      return dataSize;
    }
  }
  Records before;
  if (readRecords(std::min(whole, itemStore.itemLimit + kSpareSlots), &before) != 0) {
    return -1;
  }
  if (firstEndRecord(before, 0) < before.count) {
    return dataSize;
  }
  if (storeWriteRaw(itemStore.dataHandle, whole, raw) != 0) {
    return -1;
  }
  storeForgetPages();
  itemStore.repaired |= kRepairCutRecord;
  return static_cast<int64_t>(whole + 1) * kItemSize;
}

// Every operation writes a record whole before the mark file names it, and
// no item's text begins with eight blank bytes, plain or scrambled (its text
// end is followed by zeros): a record that begins like the end record is an
// end record, or what a write of one cut short left of it.
bool beginsLikeEndRecord(const uint8_t *raw) {
  constexpr int kTellingBytes = 8;
  uint8_t end[kItemSize];
  storeMakeEndRecord(end);
  if (itemStore.secretSwitch != 0) {
    scrambleRecords(itemStore.scrambleKey, end, 1);
  }
  return std::memcmp(raw, end, kTellingBytes) == 0;
}

int writeEndRecordRaw(int slot) {
  uint8_t end[kItemSize];
  storeMakeEndRecord(end);
  if (itemStore.secretSwitch != 0) {
    scrambleRecords(itemStore.scrambleKey, end, 1);
  }
  int result = storeWriteRaw(itemStore.dataHandle, slot, end);
  storeForgetPages();
  return result;
}

int commit(int handle) {
  criticalErrorCode = -1;
  return storeCheck(dosCommit(handle), kDiskWrite);
}

}  // namespace

int storeLoadIndex(int markBytes, uint32_t dataSize) {
  ItemStore &store = itemStore;
  const int64_t mended = mendCutRecord(dataSize);
  if (mended < 0) {
    return -1;
  }
  dataSize = static_cast<uint32_t>(mended);
  const int size = storeEntrySize();
  const int limit = store.itemLimit;
  const int dataRecords = static_cast<int>(std::min<uint32_t>(dataSize / kItemSize, kMaxRecordNumber));
  const int highest = std::min(limit + kSpareSlots, dataRecords);
  std::memset(storeAreas.indexArea, 0, kIndexAreaSize);
  store.itemCount = 0;

  // A mark file that exists but has not even its count is one whose
  // creation was cut short: as good as missing.
  bool markFound = store.createdMark == 0 && markBytes >= 2;
  bool damaged = false;
  int count = 0;
  if (markFound) {
    count = static_cast<int16_t>(storeMarkImage[0] | (storeMarkImage[1] << 8));
    if (count < 0 || count > limit || markBytes < 2 + count * size) {
      damaged = true;
    } else {
      std::memcpy(storeAreas.indexArea, storeMarkImage + 2, static_cast<size_t>(count) * size);
      damaged = !numbersSound(count, highest);
    }
    if (!damaged && count > 0) {
      // A count that runs past the items makes the end record one of them.
      int last = 0;
      for (int p = 0; p < count; ++p) {
        last = std::max(last, recordNumber(p));
      }
      uint8_t raw[kItemSize];
      int got = 0;
      if (storeReadRaw(store.dataHandle, last - 1, raw, &got) != 0) {
        return -1;
      }
      damaged = storeIsEndRecord(raw);
    }
    // Numbers above the count mean an operation cut short, which the
    // compaction below finishes over the slots the entries leave free.  A
    // record named there that begins like the end record was written over
    // later: the front was cut short itself and names the wrong records, and
    // finishing would overwrite items that are still in use.  The pair is
    // rebuilt instead.
    for (int p = 0; p < count && !damaged; ++p) {
      if (recordNumber(p) <= count) {
        continue;
      }
      uint8_t raw[kItemSize];
      int got = 0;
      if (storeReadRaw(store.dataHandle, recordNumber(p) - 1, raw, &got) != 0) {
        return -1;
      }
      damaged = beginsLikeEndRecord(raw);
    }
  }

  Records records;
  int box = -1;
  if (!markFound || damaged) {
    if (readRecords(highest, &records) != 0) {
      return -1;
    }
    int beforeEnd = firstEndRecord(records, 0);
    if (!markFound && beforeEnd == 0) {
      count = 0;  // a new data set, or one whose records were all deleted
    } else {
      box = markFound ? kReportReadError : kReportFileNotFound;
      store.repaired |= kRepairRebuilt | (markFound ? 0 : kRepairMarkMissing);
      std::memset(storeAreas.indexArea, 0, kIndexAreaSize);
      store.itemCount = 0;
      if (store.kind == kStoreSchedule) {
        int keyCount = 0;
        if (markFound) {
          int word = static_cast<int16_t>(storeMarkImage[0] | (storeMarkImage[1] << 8));
          keyCount = std::clamp(word, 0, std::min(limit, (markBytes - 2) / size));
        }
        rebuildScheduleKeys(storeMarkImage + 2, keyCount, highest, beforeEnd);
      } else if (adoptRecords(0, beforeEnd, records) < 0) {
        return -1;
      }
      count = store.itemCount;
    }
  }
  store.itemCount = static_cast<int16_t>(count);

  if (numbersAboveCount(count)) {
    store.repaired |= kRepairFinished;
    if (storeCompactRecords(store.dataHandle) != 0) {
      return -1;
    }
  }

  // What lies where the end record belongs?
  uint8_t raw[kItemSize];
  int got = 0;
  bool recordThere = false;
  if (dataRecords > count) {
    if (storeReadRaw(store.dataHandle, count, raw, &got) != 0) {
      return -1;
    }
    // The end record that a compaction or a delete was writing over a
    // dropped record, cut short: what lies behind it was dropped, and the
    // end record is written whole below.
    recordThere = !storeIsEndRecord(raw) && !beginsLikeEndRecord(raw);
  }
  if (recordThere && (store.repaired & kRepairRebuilt) == 0) {
    // The file ends with that record, or an end record follows it.
    const bool fileEnds = dataRecords <= count + 1;
    bool endFollows = false;
    if (!fileEnds) {
      if (storeReadRaw(store.dataHandle, count + 1, raw, &got) != 0) {
        return -1;
      }
      endFollows = storeIsEndRecord(raw);
    }
    if (records.count == 0 && readRecords(highest, &records) != 0) {
      return -1;
    }
    if (endFollows) {
      // An append cut short before its mark file (it writes its end record
      // first), or a delete of the last record cut short before its end
      // record: the two leave the same files.  Kept, the record would bring
      // a deleted item back, or a copy without the mark it was stored with;
      // neither operation was shown as done, so the end record goes back
      // over it below, as before both.
    } else if (fileEnds && wholeRecord(records.plainAt(count))) {
      // No end record behind it at all: an item stored last by a program
      // that writes the item before its end record (the DOS program did).
      if (store.kind == kStoreSchedule) {
        bool copy = false;
        for (int p = 0; p < count && !copy; ++p) {
          copy = std::memcmp(records.plainAt(recordNumber(p) - 1), records.plainAt(count), kItemSize) == 0;
        }
        if (!copy && textLength(records.plainAt(count), 0) > 0) {
          adoptScheduleRecord(count + 1);
          store.repaired |= kRepairAdopted;
        }
      } else {
        int adopted = adoptRecords(count, count + 1, records);
        if (adopted < 0) {
          return -1;
        }
        store.repaired |= adopted > 0 ? kRepairAdopted : 0;
      }
    } else if (fileEnds) {
      // Killed inside that write: it did not happen.
    } else {
      // Records the mark file does not know, and no end record after them:
      // the two files do not belong together.  They are indexed, not lost.
      box = kReportReadError;
      store.repaired |= kRepairRebuilt;
      int end = firstEndRecord(records, count);
      if (store.kind == kStoreSchedule) {
        rebuildScheduleKeys(storeAreas.indexArea, count, highest, end);
      } else if (adoptRecords(count, end, records) < 0) {
        return -1;
      }
    }
    count = store.itemCount;
  }
  // Is the end record in place now?
  bool endMissing = false;
  if (count > 0 || dataRecords > 0) {
    endMissing = dataRecords <= count;
    if (!endMissing) {
      if (storeReadRaw(store.dataHandle, count, raw, &got) != 0) {
        return -1;
      }
      endMissing = !storeIsEndRecord(raw);
    }
  }
  if (endMissing) {
    store.repaired |= kRepairEndRecord;
    if (writeEndRecordRaw(count) != 0) {
      return -1;
    }
  }
  if (store.kind == kStoreSchedule && sortScheduleKeys(storeAreas.indexArea, count)) {
    // Out of order, the items of a date would not be found where the day
    // list and the search look for them.
    box = box >= 0 ? box : kReportReadError;
    store.repaired |= kRepairRebuilt;
  }
  if (store.kind == kStoreBusinessCards && count > 0) {
    // Read again: the repairs above may have moved records.
    int slots = 0;
    for (int p = 0; p < count; ++p) {
      slots = std::max(slots, recordNumber(p));
    }
    Records current;
    if (readRecords(slots, &current) != 0) {
      return -1;
    }
    if (mendGroupHeads(current)) {
      store.repaired |= kRepairGroupHeads;
    }
  }
  if (store.repaired != 0) {
    // A mark file that was cut short is written whole, as a new one is.
    int front = markBytes < kMarkFileSize ? storeWriteWholeIndex() : storeWriteIndex();
    if (front != 0 || commit(store.dataHandle) != 0 || commit(store.markHandle) != 0) {
      return -1;
    }
  }
  if (box >= 0) {
    reportMessage(box);
  }
  return 0;
}
