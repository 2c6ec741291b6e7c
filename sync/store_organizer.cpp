/*
 * Applies the sync's changes to one mode's data set: the calendar file's day bits in calendar
 * mode, the item store otherwise. After open(), items() must run before update() or remove(),
 * whose index is a place in the list it returned, looked up in dates_ or records_. Records are
 * kept rather than display positions, because positions shift as items come and go. For the item
 * store, what was stored is read back through fieldsAt() and handed to the caller. finish() saves
 * the whole, close() releases the files.
 */
#include "sync/store_organizer.h"

#include <algorithm>
#include <cstring>

#include "comm/exchange_files.h"
#include "formats/data_set_items.h"
#include "schedule/calendar_file.h"
#include "store/items.h"

namespace pqdsync {
namespace {

// Gives empty fields when the item cannot be read, so items() still makes one entry per position
// and its indexes stay in line with records_.
Fields fieldsAt(SyncMode mode, int position) {
  StoredItem item;
  if (readStoredItem(organizerMode(mode), position, &item) != 0) {
    return {};
  }
  return mode == SyncMode::Schedule ? scheduleFields(item.key, item.text) : cardFields(item.text, item.marked);
}

}  // namespace

StoreOrganizer::~StoreOrganizer() { close(); }

bool StoreOrganizer::open(std::string *problem) {
  const int result = openModeData(organizerMode(mode_));
  if (result != 0) {
    *problem = std::string("cannot open the ") + syncModeName(mode_) + " files";
    return false;
  }
  open_ = true;
  return true;
}

void StoreOrganizer::close() {
  if (!open_) {
    return;
  }
  open_ = false;
  if (mode_ == SyncMode::Calendar) {
    closeCalendarFile();
  } else {
    closeStore();
  }
}

// Rebuilds the index lists: entry i of the result belongs to records_[i], or to dates_[i] in
// calendar mode. Items added later get no entry until the next call.
std::vector<OrganizerItem> StoreOrganizer::items() {
  std::vector<OrganizerItem> out;
  records_.clear();
  dates_.clear();
  if (mode_ == SyncMode::Calendar) {
    dates_ = highlightedDays();
    for (const Date &d : dates_) {
      out.push_back({calendarFields(d)});
    }
    return out;
  }
  for (int p = 0; p < itemStore.itemCount; ++p) {
    out.push_back({fieldsAt(mode_, p)});
    records_.push_back(storedItemRecord(organizerMode(mode_), p));
  }
  return out;
}

// Searches the current order afresh, since an earlier change may have moved the item. Gives -1
// when no position holds the record.
int StoreOrganizer::positionOfRecord(int record) const {
  for (int p = 0; p < itemStore.itemCount; ++p) {
    if (storedItemRecord(organizerMode(mode_), p) == record) {
      return p;
    }
  }
  return -1;
}

// A deletion moved the last record into the hole.
void StoreOrganizer::recordMoved(int from, int to) {
  for (int &r : records_) {
    if (r == from) {
      r = to;
    }
  }
}

bool StoreOrganizer::add(const Fields &fields, Fields *stored, std::string *problem) {
  if (mode_ == SyncMode::Calendar) {
    Date date;
    if (!calendarDate(fields, &date, problem)) {
      return false;
    }
    if (storeHighlight(date) != ItemStored::kStored) {
      *problem = "the calendar is full";
      return false;
    }
    *stored = calendarFields(date);
    return true;
  }
  if (mode_ == SyncMode::Schedule) {
    ScheduleItem item;
    ItemBuffer text;
    if (!scheduleRecord(fields, &item, &text, &changed_, problem)) {
      return false;
    }
    // Tested before storing so that a full schedule gets its own message; the general failure
    // further down cannot tell it from a failed write.
    if (modeIsFull(kScheduleItems)) {
      *problem = "the schedule is full (DATA FULL)";
      return false;
    }
    int position = -1;
    const ItemStored result = storeScheduleItem(&text, item, &position);
    if (result == ItemStored::kAlarmClash) {
      *problem = "its alarm is at the same time as another item's of that date";
      return false;
    }
    if (result != ItemStored::kStored) {
      *problem = "it could not be stored (the schedule is full or a write failed)";
      return false;
    }
    *stored = fieldsAt(mode_, position);
    return true;
  }
  ItemBuffer item;
  bool marked = false;
  if (!cardRecord(mode_, fields, &item, &marked, &changed_, problem)) {
    return false;
  }
  if (modeIsFull(organizerMode(mode_))) {
    *problem = "the data set is full (DATA FULL)";
    return false;
  }
  int position = -1;
  if (storeCardItem(organizerMode(mode_), item, marked, false, &position) != ItemStored::kStored) {
    *problem = "it could not be stored (a write failed)";
    return false;
  }
  *stored = fieldsAt(mode_, position);
  return true;
}

bool StoreOrganizer::update(int index, const Fields &fields, Fields *stored, std::string *problem) {
  if (mode_ == SyncMode::Calendar) {
    Date date;
    // The fields are checked before remove() clears the old day, so fields that give no date leave
    // the highlight as it was. Moving the 3rd to the 5th clears one day bit and then sets another.
    if (!calendarDate(fields, &date, problem) || !remove(index, problem)) {
      return false;
    }
    return add(fields, stored, problem);
  }
  // at() throws for an index outside the list, a negative one included; the plain records_[index]
  // below relies on that.
  int position = positionOfRecord(records_.at(static_cast<size_t>(index)));
  if (position < 0) {
    *problem = "the item is no longer there";
    return false;
  }
  if (mode_ == SyncMode::Schedule) {
    ScheduleItem item;
    ItemBuffer text;
    LineLengths lines;
    if (!scheduleRecord(fields, &item, &text, &changed_, problem)) {
      return false;
    }
    item.record = static_cast<int16_t>(records_[index]);
    item.keyIndex = static_cast<int16_t>(position);
    int result = updateScheduleItem(&text, &lines, item, &position);
    if (result == -2) {
      *problem = "its alarm is at the same time as another item's of that date";
      return false;
    }
    if (result != 0) {
      *problem = "it could not be stored (a write failed)";
      return false;
    }
    *stored = fieldsAt(mode_, position);
    return true;
  }
  ItemBuffer item;
  bool marked = false;
  if (!cardRecord(mode_, fields, &item, &marked, &changed_, problem)) {
    return false;
  }
  position = updateItem(&item, marked ? 1 : 0, position);
  if (position < 0) {
    *problem = "it could not be stored (a write failed)";
    return false;
  }
  *stored = fieldsAt(mode_, position);
  return true;
}

bool StoreOrganizer::remove(int index, std::string *problem) {
  if (mode_ == SyncMode::Calendar) {
    const Date &date = dates_.at(static_cast<size_t>(index));
    int month = -1;
    // When the month has no record there is no bit to clear, and the removal still counts as done.
    if (findMonthRecord(date.year - kYearBase, date.month, &month) == 0) {
      setDayBit(month, date.day, 0);
    }
    return true;
  }
  int record = records_.at(static_cast<size_t>(index));
  int position = positionOfRecord(record);
  if (position < 0) {
    *problem = "the item is no longer there";
    return false;
  }
  // Taken before the delete changes the count. With 5 items and record 1 deleted, last is 4: that
  // record now sits at 1, and recordMoved(4, 1) corrects its entry.
  int last = itemStore.itemCount - 1;
  int result = mode_ == SyncMode::Schedule ? deleteScheduleItem(position) : deleteItem(position);
  if (result != 0) {
    *problem = "it could not be deleted (a write failed)";
    return false;
  }
  // Without the -1, this entry and the moved item's would hold the same record number, and a
  // second remove() of this index would delete the other item.
  records_[index] = -1;
  recordMoved(last, record);
  return true;
}

bool StoreOrganizer::finish(std::string *problem) {
  int result = 0;
  if (mode_ == SyncMode::Calendar) {
    result = writeCalendarFile();
    if (result == 0) {
      // If reopening fails, open_ stays false and close() does not close the file twice. If the
      // write itself fails, open_ is still true and close() does its work.
      open_ = false;  // the write closed it
      result = openCalendarFile();
      open_ = result == 0;
    }
  } else {
    result = saveStore();
  }
  if (result != 0) {
    *problem = std::string("the ") + syncModeName(mode_) + " files could not be saved";
    return false;
  }
  return true;
}

}  // namespace pqdsync
