// Between the data set and the programs that move its items in and out
// (the formats' export and import, the sync): a mode's items read out of its
// files in display order, and items stored into them as items typed in
// pqdtool are, through the same store: Telephone items and business cards
// in their order (business cards with their group head flags), memos after
// the last one, schedule items by date and time with the alarm clash rule,
// highlighted days into their months, each within the mode's capacity and
// written crash-safe before the next one.
//
// The data set is the one of the DOS layer's data directory; failures of the
// files are reported through the store's report sink as well.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/organizer_data.h"
#include "schedule/schedule_items.h"
#include "store/items.h"

// --- One item at a time, on the files openModeData opened -----------------------

// The item at a display position: its text record, its mark and the record
// it is in (from 0); the Schedule's key as well.
struct StoredItem {
  uint8_t text[kItemSize] = {};
  bool marked = false;
  int record = -1;
  ScheduleKey key{};
};
// 0, or -1 when the record cannot be read (reported by the store).
int readStoredItem(int mode, int position, StoredItem *item);
// The record (from 0) of the item at a display position.
int storedItemRecord(int mode, int position);
// The days the open calendar file highlights, in date order; a damaged
// month record, or a second one of a month, counts for nothing.
std::vector<Date> highlightedDays();

// A text of up to 384 bytes as an item's record, ended as the store ends
// it; false when it is longer.
bool loadItemText(const std::string &text, ItemBuffer *item);

// The mode has no room for another item (the Calendar: for another month).
bool modeIsFull(int mode);
enum class ItemStored { kStored, kModeFull, kAlarmClash, kWriteFailed };
// A Telephone item, business card or memo, its text already normalized.
// With `importOrder` (Telephone only, after beginImportOrder) the place
// comes from the names kept in memory, as "1 To PQD" finds it.
// `position` gets the item's display position.
ItemStored storeCardItem(int mode, const ItemBuffer &item, bool marked, bool importOrder, int *position);
// A schedule item with its key values (the record and key index unused).
ItemStored storeScheduleItem(ItemBuffer *text, const ScheduleItem &values, int *position);
// A highlighted day; kModeFull when its month would be one past the
// calendar's 2400.  Nothing is shown either way.
ItemStored storeHighlight(const Date &date);

// --- A mode at a time ------------------------------------------------------------

// 0, or -1 when the mode's files could not be opened or read.
int readModeItems(int mode, OrganizerData *data);
// The FREE titles of a mode (Telephone, Business card) from the title file;
// none when it has none.  0, or -1 when the file exists but cannot be read.
int readFreeTitles(int mode, FreeTitles *titles);

struct StoreOutcome {
  int stored = 0;
  // One line an item the store did not take, with the reason (the alarm
  // clash, the mode full, a highlight in a full calendar).
  std::vector<std::string> refused;
};
// Stores data.cards, data.schedule or data.highlights (as data.mode says)
// into the mode's files.  An item the store refuses is counted in
// outcome->refused and the next one is tried; a failed write ends it.  0, or
// -1 when the files could not be opened, written or saved (what was stored
// before stays stored).
int storeModeItems(const OrganizerData &data, StoreOutcome *outcome);
