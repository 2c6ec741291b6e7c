#include "sync/store_organizer.h"

#include <algorithm>
#include <cstring>

#include "schedule/calendar_file.h"
#include "schedule/dates.h"
#include "schedule/schedule_items.h"
#include "store/file_names.h"
#include "store/items.h"

namespace pqdsync {
namespace {

Fields recordFields(SyncMode mode, int position) {
  uint8_t record[kItemSize];
  if (mode == SyncMode::Schedule) {
    ScheduleKey key = scheduleKeyAt(position);
    if (readItem(record, keyRecordNumber(key) - 1, kItemSize) != 0) {
      return {};
    }
    return scheduleFields(key, record);
  }
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return {};
  }
  return cardFields(record, markFlag(position) != 0);
}

// The dates the calendar highlights, in date order.
std::vector<Date> highlightedDates() {
  std::vector<Date> dates;
  for (int index = 0; index < calendarFile.count; ++index) {
    const uint8_t *r = monthRecord(index);
    int first = -1;
    if (r == nullptr || findMonthRecord(r[0], r[1], &first) != 0 || first != index) {
      continue;  // damage, or a second record of a month that does not count
    }
    int year = kYearBase + r[0];
    for (int day = 1; day <= monthLength(year, r[1]); ++day) {
      if (testDayBit(index, day) && isValidDate(year, r[1], day)) {
        dates.push_back(Date{static_cast<int16_t>(year), static_cast<int16_t>(r[1]), static_cast<int16_t>(day)});
      }
    }
  }
  std::sort(dates.begin(), dates.end(), [](const Date &a, const Date &b) { return dateKey(a) < dateKey(b); });
  return dates;
}

}  // namespace

StoreOrganizer::~StoreOrganizer() { close(); }

bool StoreOrganizer::open(std::string *problem) {
  int result = -1;
  switch (mode_) {
    case SyncMode::Telephone:
    case SyncMode::Card: {
      bool card = mode_ == SyncMode::Card;
      setStoreKind(card ? kStoreBusinessCards : kStoreCards);
      result = setStorePaths(dataSetPath(card ? kFileBsi : kFileTel), dataSetPath(card ? kFileBmk : kFileTmk));
      if (result == 0) {
        result = loadStorePair();
      }
      break;
    }
    case SyncMode::Schedule:
      result = openScheduleStore();
      break;
    case SyncMode::Calendar:
      result = setCalendarPath(dataSetPath(kFileCal)) == 0 ? openCalendarFile() : -1;
      break;
  }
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

std::vector<OrganizerItem> StoreOrganizer::items() {
  std::vector<OrganizerItem> out;
  records_.clear();
  dates_.clear();
  if (mode_ == SyncMode::Calendar) {
    dates_ = highlightedDates();
    for (const Date &d : dates_) {
      out.push_back({calendarFields(d)});
    }
    return out;
  }
  for (int p = 0; p < itemStore.itemCount; ++p) {
    out.push_back({recordFields(mode_, p)});
    records_.push_back(mode_ == SyncMode::Schedule ? keyRecordNumber(scheduleKeyAt(p)) - 1 : recordNumber(p) - 1);
  }
  return out;
}

int StoreOrganizer::positionOfRecord(int record) const {
  for (int p = 0; p < itemStore.itemCount; ++p) {
    int r = mode_ == SyncMode::Schedule ? keyRecordNumber(scheduleKeyAt(p)) - 1 : recordNumber(p) - 1;
    if (r == record) {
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
    if (highlightDay(date.year, date.month, date.day) != 0) {
      *problem = "the calendar is full";
      return false;
    }
    *stored = calendarFields(date);
    return true;
  }
  if (mode_ == SyncMode::Schedule) {
    ScheduleItem item;
    ItemBuffer text;
    LineLengths lines;
    if (!scheduleRecord(fields, &item, &text, &changed_, problem)) {
      return false;
    }
    if (itemStore.itemCount >= itemStore.itemLimit) {
      *problem = "the schedule is full (DATA FULL)";
      return false;
    }
    int position = -1;
    int result = insertScheduleItem(&text, &lines, item, &position);
    if (result == -2) {
      *problem = "its alarm is at the same time as another item's of that date";
      return false;
    }
    if (result != 0) {
      *problem = "it could not be stored (the schedule is full or a write failed)";
      return false;
    }
    *stored = recordFields(mode_, position);
    return true;
  }
  ItemBuffer item;
  bool marked = false;
  if (!cardRecord(mode_, fields, &item, &marked, &changed_, problem)) {
    return false;
  }
  if (itemStore.itemCount >= itemStore.itemLimit) {
    *problem = "the data set is full (DATA FULL)";
    return false;
  }
  int position = appendItem(&item, marked ? 1 : 0, itemStore.itemLimit);
  if (position < 0) {
    *problem = "it could not be stored (a write failed)";
    return false;
  }
  *stored = recordFields(mode_, position);
  return true;
}

bool StoreOrganizer::update(int index, const Fields &fields, Fields *stored, std::string *problem) {
  if (mode_ == SyncMode::Calendar) {
    Date date;
    if (!calendarDate(fields, &date, problem) || !remove(index, problem)) {
      return false;
    }
    return add(fields, stored, problem);
  }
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
    *stored = recordFields(mode_, position);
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
  *stored = recordFields(mode_, position);
  return true;
}

bool StoreOrganizer::remove(int index, std::string *problem) {
  if (mode_ == SyncMode::Calendar) {
    const Date &date = dates_.at(static_cast<size_t>(index));
    int month = -1;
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
  int last = itemStore.itemCount - 1;
  int result = mode_ == SyncMode::Schedule ? deleteScheduleItem(position) : deleteItem(position);
  if (result != 0) {
    *problem = "it could not be deleted (a write failed)";
    return false;
  }
  records_[index] = -1;
  recordMoved(last, record);
  return true;
}

bool StoreOrganizer::finish(std::string *problem) {
  int result = 0;
  if (mode_ == SyncMode::Calendar) {
    result = writeCalendarFile();
    if (result == 0) {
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
