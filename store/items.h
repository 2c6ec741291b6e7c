// The item store: the data file and mark file of the mode in use, the index
// of its items in display order (IndexWords, or the Schedule's 12-byte keys)
// and a two-page cache of its 384-byte records.  One data set is open at a
// time; the same code serves the open area and the secret area, whose
// records are scrambled on the disk.
//
// A mode runs the store in this order:
//   setStoreKind, setStorePaths (and setSecretSwitch / setScrambleKey);
//   initStore; loadStore; readIndexFile (Schedule: readScheduleIndexFile),
//   the three in one as loadStorePair;
//   itemAddress, readItem, writeItem and the index operations;
//   saveStore; closeStore.
//
// Files.  Data file: records without a header, record r (1-based) at offset
// (r-1) x 384; records 1 .. N hold the items and record N+1 is the end record
// (383 bytes 0xFF and a last byte 0xFF, or the scramble key in the secret
// area; there every record, the end record too, is scrambled but for its last
// byte).  The file is never shortened.  Mark file: the count N (16 bits,
// little-endian) and N IndexWords (Schedule: N keys); a new one is 30002
// bytes, the rest zeros; only its front is ever rewritten.
//
// Every operation that changes the data set leaves it consistent on the disk
// when it returns: the record first, then the end record, then the front of
// the mark file; saveStore makes it durable.  loadStore finishes an operation
// that a crash cut short, and checks and repairs a pair of files that do not
// agree, so nothing read from a file can make the store index outside its
// buffers.
//
// Results are 0 (or a count or position) for success and -1 for failure;
// a failure has been reported already (store/report.h: reportDiskError).
// Positions are 0-based display positions; record indices are 0-based
// (record number - 1).
#pragma once
#include <cstdint>

#include "store/itemtext.h"

constexpr int kCardItemLimit = 15000;     // Telephone, Business card, Memo
constexpr int kScheduleItemLimit = 2500;  // 2500 keys fill the same 30000 bytes
constexpr int kScheduleKeySize = 12;      // bytes 10-11: the record number
constexpr int kMarkFileSize = 30002;      // a new mark file: count and 30000 zeros
constexpr int kPathSlotSize = 34;         // a path slot; the path is at most 31
constexpr int kPathMaxLength = 32;        // characters and its NUL
constexpr int kSequentialRecords = 42;    // records per block of readItemsSequential
constexpr int kWorkPathSize = 48;

// What the index holds and how items are ordered.
enum StoreKind : int16_t {
  kStoreCards = 0,          // Telephone directory, Memo: IndexWords, text order
  kStoreBusinessCards = 1,  // IndexWords, EMPLOYER then NAME, group head flags
  kStoreSchedule = 2,       // 12-byte keys, ordered by the Schedule itself
};

// One IndexWord per item in display order.
using IndexWord = uint16_t;
constexpr IndexWord kRecordNumberMask = 0x3FFF;  // 1-based record number
constexpr IndexWord kGroupHeadBit = 0x4000;      // first card of an employer
constexpr IndexWord kMarkBit = 0x8000;           // marked (F7-MARK)

struct ItemStore {
  // The pair in use and the pair before it (a file-name change closes that
  // one with closeOldStore).  NUL-terminated, at most 31 characters.
  char dataPath[kPathSlotSize] = {};
  char markPath[kPathSlotSize] = {};
  char previousDataPath[kPathSlotSize] = {};
  char previousMarkPath[kPathSlotSize] = {};
  // PQT.TMP in the data file's directory, recomputed with the paths.
  char workFilePath[kWorkPathSize] = "PQT.TMP";

  int16_t kind = kStoreCards;
  int16_t itemLimit = kCardItemLimit;
  int16_t itemCount = 0;       // N
  int16_t recordsPerPage = 17;  // 17 with the function-key bar shown, else 19
  int16_t pageSlot[2] = {-1, -1};  // page held by each cache slot, -1 none
  int dataHandle = -1;
  int markHandle = -1;
  int16_t secretSwitch = 0;  // on while the secret area is open
  uint8_t scrambleKey = 0;
  int16_t modifiedCount = 0;  // single deletions since the last save

  // Kept by the store for itself.
  int16_t usable = 0;        // the last loadStore succeeded
  int16_t createdData = 0;   // this loadStore made the data file
  int16_t createdMark = 0;   // and the mark file
  int16_t repaired = 0;      // what loadStore found and mended (kRepair... bits)
  int16_t movePending = 0;   // a delete left the last record out of its place
};
extern ItemStore itemStore;
void resetItemStore();

// What loadStore found and mended (itemStore.repaired), for the tests and for
// anyone who wants to say more than the message box did.
constexpr int kRepairFinished = 0x01;     // an operation cut short was completed
constexpr int kRepairAdopted = 0x02;      // a record stored just before a crash was indexed
constexpr int kRepairEndRecord = 0x04;    // the end record was written again
constexpr int kRepairRebuilt = 0x08;      // the index was rebuilt from the data file
constexpr int kRepairMarkMissing = 0x10;  // the data file had no mark file
constexpr int kRepairCutRecord = 0x20;    // a record cut short by the file's end was made whole
constexpr int kRepairGroupHeads = 0x40;   // business cards' group head flags were set from the texts

// --- Setting up ---------------------------------------------------------

void setStoreKind(int kind);  // also sets itemLimit (15000 or 2500)
// The new pair becomes the current one and the current one the previous;
// -1 (nothing changes) when a path does not fit its slot.
int setStorePaths(const char *dataPath, const char *markPath);
void setSecretSwitch(int on);
void setScrambleKey(uint8_t key);
// Index to zeros, no page cached, recordsPerPage from the settings.
void initStore();

// --- Files ---------------------------------------------------------------

// Opens (or creates) the pair, reads the count and the index into memory,
// checks them against the data file and primes the cache.  A missing mark
// file beside a data file that holds records, and a pair that disagrees, are
// reported and the index rebuilt from the data file.  0 or the number of
// records cached for success; -3 when the data file cannot be opened or
// created, -2 when a new mark file cannot take its 30002 bytes (the caller
// shows "DISK FULL !!"), -1 for a read failure.  After a failure the store
// refuses every write until it is loaded again; closeStore deletes only what
// the failed load created.
int loadStore();
// initStore, loadStore (a new mark file's short write shown as "DISK FULL
// !!"), the index of the store's kind read and the deletion count cleared:
// the whole opening of the pair that setStorePaths named.  0, or -1 with the
// pair closed.
int loadStorePair();
// The index was read and checked by loadStore; these are kept so a mode's
// sequence reads as designed.  0, or -1 when the store is not loaded.
int readIndexFile();
int readScheduleIndexFile();
// The count and the index to the front of the mark file in one write (the
// entry size follows the kind).  A short write is "DISK FULL !!" and gives
// -2.  After any failure the front that went through last is written back at
// once over what the failure may have touched; until a front goes through,
// record writes first try the front again and fail with it.
int writeIndexFile();
int writeScheduleIndexFile();
// End record, compaction when items were deleted, mark file, then both files
// flushed to the disk.  With N = 0 nothing is written.  After a failure the
// store stays usable (a data file that compaction closed is opened again).
int saveStore();
// Closes both files; when N is 0 deletes both.
void closeStore();
// The same for the previous pair (after setStorePaths gave the new one).
void closeOldStore();
// Fills the holes that deletions left, writes the end record and closes the
// handle (saveStore opens the data file again).  The mark file is written
// before any record moves, the end record is in place before the last
// write of the mark file, so a crash loses nothing.
int compactDataFile(int handle);
// Creates and deletes a test file in the data file's directory ("@dmmy",
// never over an existing file).  0, or -1 when the disk cannot be written.
int testWriteAccess();
// On a machine with one diskette drive, makes the DOS logical drive follow
// the drive letter of the path.
void mapSingleFloppy(const char *path);

// The last byte of a data set's end record (the secret area's stamp), read
// before the pair is opened, without the key.  The end record is looked for
// where the mark file's count puts it and, when an operation cut short left
// an item there, at the first end record after it; when the count is damaged
// or finds none, at the first end record of the file, which is where
// loadStore's rebuild puts it.  1 with *stamp set; 0 when the mark file or
// the data file does not exist or the data file is empty (that passes);
// kStampMissing when the data file holds records but no end record; -1 when
// a read failed (reported).
constexpr int kStampMissing = -2;
int readEndRecordStamp(const char *dataPath, const char *markPath, uint8_t *stamp);

// --- Records ---------------------------------------------------------------

// Address of record r in the cache, loading its page on a miss.  The address
// is valid until the next call that may load a page: copy a record before
// asking for another.
uint8_t *itemAddress(int recordIndex);
// Copies count (at most 384) bytes out of the cache; -1 when its page could
// not be read.
int readItem(void *destination, int recordIndex, int count);
// Copies count bytes into the cached record and writes the whole record to
// the data file (scrambled in the secret area; the cache stays plain).
int writeItem(const void *source, int recordIndex, int count);
// One front-to-back pass in file order: ask for r = 0, 1, 2 ...; the address
// of record r in a 42-record block (unscrambled in the secret area).
uint8_t *readItemsSequential(int recordIndex);
// A blank record (383 bytes 0xFF) at r, with the area's last byte.
int writeEndRecord(int recordIndex);
// A new record where the end record was (record N) and a new end record
// after it.  The new end record is written first, so that a crash between
// the two leaves the item followed by an end record, which loadStore
// recognises; when the item's write fails the blank record goes back to N.
// The index and N are left to the caller (the Schedule's insert), who then
// raises N and calls writeScheduleIndexFile.
int appendRecord(const uint8_t *record);

// The text of record r as the store holds it in memory, for a walk over
// many items without a copy: the first `length` bytes of the plain record
// (the other bytes are zeros) and where its text ends (textLength).  Valid
// until the next write of a record.  false when the record is not held (no
// data set loaded, or its last write failed): readItem then reads the disk.
struct RecordText {
  const uint8_t *bytes;
  int length;
  int textEnd;
};
bool recordText(int recordIndex, RecordText *text);

// --- The index -----------------------------------------------------------

// Record numbers and marks work on IndexWords and on Schedule keys alike.
int recordNumber(int position);
void setRecordNumber(int position, int value);
int markFlag(int position);
void setMarkFlag(int position, int value);
int groupHeadFlag(int position);  // 0 for the Schedule
void setGroupHeadFlag(int position, int value);
IndexWord indexWord(int position);
void setIndexWord(int position, IndexWord word);
uint8_t *scheduleKeyAddress(int position);

// Where an item with this text belongs: after every item whose key is less
// or equal (Business cards: EMPLOYER, then NAME).
int findInsertPosition(const uint8_t *text);
// The comparison that search makes of a record with the text: negative, 0
// or positive.
int compareStoredItems(const uint8_t *record, const uint8_t *text);
// Opens a gap at position; the new entry gets record number N+1 and the
// mark.  The caller raises N.
void insertIndexEntry(int position, int mark);
// Moves the entry at oldPosition to newPosition (a findInsertPosition result
// found while it was still in place); it keeps its record number and gets
// the mark.  Returns its new position.
int moveIndexEntry(int oldPosition, int newPosition, int mark);

// --- Storing and deleting (Telephone, Business card, Memo) ---------------

// A normalized new item: "DATA FULL !!" at the limit; else the record, the
// end record, its entry and N + 1.  Returns its position, or -1 with nothing
// stored.  Business cards get their group head flags set here.
int appendItem(const ItemBuffer *item, int mark, int limit);
// An edited item in its own record at position; returns its new position,
// or -1 with nothing changed.
int updateItem(const ItemBuffer *item, int mark, int position);
// The same at a place the caller chooses (the Memo keeps the order the user
// gives): position 0 .. N, larger goes to the end.
int appendItemAt(const ItemBuffer *item, int mark, int limit, int position);
// An edited item that keeps its place (the Memo; a business card whose
// changed field does not order it), written in the same two steps as
// updateItem.  Its position, or -1 with nothing changed.
int rewriteItem(const ItemBuffer *item, int mark, int position);
// The two ends of an update's writes, for the Schedule's too.  The new text
// into the slot behind the end record (N + 1), the end record at N first
// made whole when its last write failed: 0, or -1 (shown) with nothing
// changed.  And once the record holds the new text, the mark file naming it
// there: the update stands whatever this write does, so its failure is not
// shown (the front is written again before the next record write or save).
int writeUpdateSpare(const uint8_t *text);
void writeUpdatedIndex();
// Many new items at once (an import into the Telephone directory, the
// Business card library or the Memo): their plain records and the display
// position each takes in the new order (distinct, 0 .. N+count-1),
// unmarked.  The files end as count appendItem calls leave them, byte for
// byte: item i in record N+i, the business cards' group head flags set from
// the texts.  The records go behind the end record (the first of them
// last), the mark file names them there, the first moves into the end
// record's slot, the mark file follows, and the end record goes over the
// first one's old copy: a crash at any point leaves the pair as it was, or
// a compaction or a delete cut short, which loadStore finishes without a
// message.  0 with N raised by count, or -1 with nothing stored; in the
// secret area, where the file does not go on behind the batch, the last
// item goes in by itself after the others, so a failure there keeps the
// others (N tells).  Not for the Schedule.
// The batch is bounded only by the memory its caller holds it in and by
// what a failed write loses: each batch costs two writes of the mark file.
constexpr int kAppendBatchRecords = 1000;
int appendItemsAt(const uint8_t *records, const int16_t *positions, int count);
// Removes one item (any kind, the Schedule's too), moving the last record
// into its slot so the data file stays dense; the group head flag is handed
// on.  0, or -1 with nothing changed.  The delete is done once the mark file
// has forgotten the item: a failure of the writes after that one is not
// shown, and the record move it may leave undone is made by the next
// operation (finishDelete) or by the next load.
int deleteItem(int position);
// The record move a delete could not make: done before an operation that
// writes where that record still lies.  0, or -1 after a reported failure.
int finishDelete();
// Keeps only the marked items, in their order, then compacts, saves and
// loads the data set again.  0 once the mark file holds only the kept items
// (a failure of the steps after that is not shown; the next load finishes
// them), or -1 with nothing changed.
int deleteUnmarkedItems();
// For a caller that removed entries itself (the Schedule's delete up to a
// date): N and the index hold what is kept, in order, and `previous` the
// previousCount entries before, which come back when the mark file cannot
// be written; compacts, saves and loads again.  When N is then 0 the cached
// record 0 is blank.  The result as for deleteUnmarkedItems.
int compactAndReload(const uint8_t *previous, int previousCount);
