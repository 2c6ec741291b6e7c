// Shared by the pieces of the item store (store/items_*.cpp) and by nothing
// else: the DOS calls with their error rule, the raw record I/O that the
// loader and the compaction use, and the mark file image.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "store/items.h"

// The error rule for one DOS call: a DOS error goes to reportDiskError with
// its kind; a call that said it worked after an ignored critical error did
// not reach the disk and is a failure too.  0 or -1 (reported).
int storeCheck(int error, int kind);
// Seek, then read or write, reporting as `kind`.  A short write is a full
// disk: -2, as part of the bytes may have reached the file.
int storeReadAt(int handle, uint32_t offset, void *buffer, int count, int *got);
int storeWriteAt(int handle, uint32_t offset, const void *buffer, int count);
// The same write for putting back what a reported failure changed: a
// second message for one failure would tell the user nothing new.  0 or -1.
int storeWriteSilently(int handle, uint32_t offset, const void *buffer, int count);
// While above 0 the store's failures are not reported: the writes that only
// finish an operation the disk already holds (the rest of a delete once the
// mark file has forgotten the item) fail without telling the user that the
// operation failed, since it did not.
extern int storeQuietDepth;
struct StoreQuiet {
  StoreQuiet() { ++storeQuietDepth; }
  ~StoreQuiet() { --storeQuietDepth; }
  StoreQuiet(const StoreQuiet &) = delete;
  StoreQuiet &operator=(const StoreQuiet &) = delete;
};
// Files the store opens itself: 0, or the DOS error (not yet reported).
int storeOpenReadWrite(const char *path, int *handle);
void storeCloseHandle(int *handle);

// An operation on a store that is not loaded: reported as a write failure.
int storeRefuse();
// While the secret area is open: -1 (READ ERROR shown) when the pair to load
// does not carry the scramble key in its end record, so that nothing of it
// is read or written under the wrong key; else 0.
int storeRefuseForeignSecretPair();

// Entries of the index: 2-byte IndexWords or 12-byte Schedule keys.
// The record number an entry names (what recordNumber reads), for walks
// that read many entries.
inline int storeRecordNumberOf(const uint8_t *entry, bool scheduleKey) {
  return scheduleKey ? (entry[10] | (entry[11] << 8)) : ((entry[0] | (entry[1] << 8)) & kRecordNumberMask);
}
int storeEntrySize();
uint8_t *storeEntry(int position);
void storeRemoveEntry(int position, int count);  // entries after it move down
void storeInsertEntry(int position, int count, const uint8_t *entry);

// The cache.  storeRecordAddress sets *failed when the page could not be read
// (the message has been shown and the slot holds nothing).
void storeForgetPages();
uint8_t *storeRecordAddress(int recordIndex, bool *failed);
int storeWriteRecord(const void *source, int recordIndex, int count);
void storeMakeEndRecord(uint8_t *plain);  // plain text of the area's end record
// A record as it lies on the disk (scrambled in the secret area).
int storeReadRaw(int handle, int recordIndex, uint8_t *raw, int *got);
int storeWriteRaw(int handle, int recordIndex, const uint8_t *raw);
bool storeIsEndRecord(const uint8_t *raw);
void storeToPlain(uint8_t *record);  // unscrambles in the secret area

// The records in memory (items_image.cpp): read once by loadStore, kept by
// every record write that went through and forgotten by one that did not,
// so that what is held is what the disk holds.  Plain text in the secret
// area, as in the cache.
// A walk over many records (the search) reads storeImage directly.
constexpr int kStoreImageSlots = 0x4000;  // record numbers have 14 bits
struct ImageSlot {
  uint32_t offset;   // in the arena
  uint16_t kept;     // bytes kept plus one (the rest of the 384 are zeros); 0: not held
  uint16_t textEnd;  // textLength of the record
};
struct StoreImage {
  std::vector<uint8_t> arena;
  ImageSlot slot[kStoreImageSlots] = {};
  int slotsUsed = 0;  // no slot at or above this one is held
  size_t unused = 0;  // arena bytes no record uses any more
};
extern StoreImage storeImage;
int storeImageLoad();  // the data file's records up to the limit; 0 or -1 (reported)
void storeImageClear();
void storeImageKeep(int recordIndex, const uint8_t *plain);
void storeImageForget(int recordIndex);
bool storeImageHolds(int first, int count);
void storeImageCopy(int recordIndex, uint8_t *plain);  // a held record, all 384 bytes
// Room for `records` more records at their longest, so that many records
// kept one after the other do not move the arena again and again.
void storeImageMakeRoom(int records);

// Index and order.
int storeFindInsertPosition(const uint8_t *text, int *position);  // -1 on a read failure
int storeCompareItems(const uint8_t *record, const uint8_t *text);
// Sets the group head flag at position from the texts; -1 when a record
// could not be read (the flag is then unknown and must not be stored).
int storeRefreshGroupHead(int position);

// The mark file image: the count and the index as one write.
extern uint8_t storeMarkImage[kMarkFileSize];
int storeWriteIndex();
// The front and the rest of the mark file's 30002 bytes (zeros where the
// file held nothing), for a mark file that was cut short.
int storeWriteWholeIndex();
// Writes the front when the file does not say what memory says (a write of
// it failed since): until then a slot that memory takes for free may still
// be named there.  0 in step, or the result of storeWriteIndex.
int storeSyncFront();

// An update passes through the slot behind the end record (N+1), so record
// numbers up to the limit + 2 are sound while an operation is under way.
constexpr int kSpareSlots = 2;

// Moves records into the slots no entry uses so that records 1 .. N hold the
// N items, writing the mark file before and after, then the end record.
int storeCompactRecords(int handle);

// Reads the count and the index from the mark file image, checks them
// against the data file and mends what an interrupted operation or a damaged
// pair left.  0, or -1 after a read or write failure.
int storeLoadIndex(int markBytes, uint32_t dataSize);
