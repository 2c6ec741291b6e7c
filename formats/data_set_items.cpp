/*
 * Moves organizer items between an OrganizerData and the store's files, one mode at a time.
 * readModeItems and storeModeItems pick a reader or writer by mode, and these go through the
 * functions for single items, such as readStoredItem and storeCardItem. The single-item functions
 * work on the globals itemStore and calendarFile, so openModeData has to come first, and
 * closeModeData has to follow on the failure paths too. While storing, an item that does not fit
 * or clashes goes into StoreOutcome::refused and the loop goes on, whereas a failed card or
 * schedule write stops it.
 */
#include "formats/data_set_items.h"

#include <algorithm>
#include <cstring>

#include "comm/exchange_files.h"
#include "frame/critical.h"
#include "output/import_order.h"
#include "platform/dos.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "store/file_names.h"
#include "store/items.h"

namespace {

constexpr int kTitleRecordBytes = 192;
constexpr int kTitleBytes = 32;
constexpr int kTitleLimit = 30;

// The size test comes first because a text that fills the whole record has no end byte, as
// loadItemText writes it.
std::string recordText(const uint8_t *record) {
  int length = 0;
  while (length < kItemSize && record[length] != kTextEnd && record[length] != 0) {
    ++length;
  }
  return std::string(reinterpret_cast<const char *>(record), static_cast<size_t>(length));
}

// Names an item in a refusal line by its text before the first 0x8E or 0x8F byte. With neither
// present, find_first_of gives npos and the whole text is used. A result of 41 bytes becomes its
// first 40 and "...", one of 40 stays as it is.
std::string describe(const std::string &organizerText) {
  std::string first = fieldToUtf8(organizerText.substr(0, organizerText.find_first_of("\x8E\x8F")));
  return first.size() > 40 ? first.substr(0, 40) + "..." : first;
}

// A record that cannot be read ends the loop with -1; the cards pushed before it stay in data.
int readCards(int mode, OrganizerData *data) {
  if (openModeData(mode) != 0) {
    return -1;
  }
  StoredItem item;
  for (int p = 0; p < itemStore.itemCount; ++p) {
    if (readStoredItem(mode, p, &item) != 0) {
      closeModeData(mode, false);
      return -1;
    }
    data->cards.push_back(CardItem{recordText(item.text), item.marked});
  }
  closeModeData(mode, false);
  return 0;
}

int readSchedule(OrganizerData *data) {
  if (openModeData(kScheduleItems) != 0) {
    return -1;
  }
  StoredItem item;
  for (int p = 0; p < itemStore.itemCount; ++p) {
    if (readStoredItem(kScheduleItems, p, &item) != 0) {
      closeModeData(kScheduleItems, false);
      return -1;
    }
    const ScheduleKey &key = item.key;
    ScheduleEntry entry;
    entry.text = recordText(item.text);
    entry.date = keyDate(key);
    // Times are copied only when the key says it has them; otherwise the entry keeps its initial
    // values. storeSchedule takes a negative hour as no time.
    if (keyHasStart(key)) {
      entry.startHour = key.startHour, entry.startMinute = key.startMinute;
    }
    if (keyHasEnd(key)) {
      entry.endHour = key.endHour, entry.endMinute = key.endMinute;
    }
    if (keyHasAlarm(key)) {
      entry.alarmHour = key.alarmHour, entry.alarmMinute = key.alarmMinute;
    }
    entry.marked = item.marked;
    data->schedule.push_back(entry);
  }
  closeModeData(kScheduleItems, false);
  return 0;
}

int readHighlights(OrganizerData *data) {
  if (openModeData(kHighlightedDays) != 0) {
    return -1;
  }
  // highlightedDays reads the open calendar file, so it has to run before the close.
  data->highlights = highlightedDays();
  closeModeData(kHighlightedDays, false);
  return 0;
}

int storeCards(const OrganizerData &data, StoreOutcome *outcome) {
  if (openModeData(data.mode) != 0) {
    return -1;
  }
  // Telephone items find their place from the names kept in memory, as
  // "1 To PQD" does; the result is the place appendItem's own search gives.
  const bool ordered = data.mode == kTelephoneItems && beginImportOrder() == 0;
  // Keeps a failed write in mind until the files are closed below. Refused items leave it at 0.
  int status = 0;
  for (const CardItem &card : data.cards) {
    // Tested again for each card, since the cards stored by this loop use up the room. A full mode
    // does not end the loop, so each card left over gets its own line in refused.
    if (modeIsFull(data.mode)) {
      outcome->refused.push_back(describe(card.text) + ": the mode is full (15000 items)");
      continue;
    }
    ItemBuffer item;
    LineLengths lines;
    if (!loadItemText(card.text, &item)) {
      outcome->refused.push_back(describe(card.text) + ": longer than an item's 384 bytes");
      continue;
    }
    normalizeItemText(&item, &lines, kCardLineWidth);
    int position = -1;
    // A full mode was ruled out above, so a result other than kStored means a failed write here.
    if (storeCardItem(data.mode, item, card.marked, ordered, &position) != ItemStored::kStored) {
      status = -1;  // a failed write, reported by the store
      break;
    }
    ++outcome->stored;
  }
  // Runs after a break as well, and a failing close turns a good status into -1.
  if (closeModeData(data.mode, true) != 0) {
    status = -1;
  }
  return status;
}

int storeSchedule(const OrganizerData &data, StoreOutcome *outcome) {
  if (openModeData(kScheduleItems) != 0) {
    return -1;
  }
  int status = 0;
  for (const ScheduleEntry &entry : data.schedule) {
    const std::string where = isoDate(entry.date) + " " + describe(entry.text);
    if (modeIsFull(kScheduleItems)) {
      outcome->refused.push_back(where + ": the schedule is full (2500 items)");
      continue;
    }
    ItemBuffer item;
    if (!loadItemText(entry.text, &item)) {
      outcome->refused.push_back(where + ": longer than an item's 384 bytes");
      continue;
    }
    ScheduleItem values;
    values.date = entry.date;
    if (entry.startHour >= 0) {
      values.times.startHour = static_cast<int16_t>(entry.startHour);
      values.times.startMinute = static_cast<int16_t>(entry.startMinute);
    }
    // An end or an alarm is passed on only together with a start: an entry with an alarm at 8:45
    // but no start hour is stored without its alarm.
    if (entry.endHour >= 0 && entry.startHour >= 0) {
      values.times.endHour = static_cast<int16_t>(entry.endHour);
      values.times.endMinute = static_cast<int16_t>(entry.endMinute);
    }
    if (entry.alarmHour >= 0 && entry.startHour >= 0) {
      values.alarmHour = static_cast<int16_t>(entry.alarmHour);
      values.alarmMinute = static_cast<int16_t>(entry.alarmMinute);
      values.alarmSwitch = 1;
    }
    values.mark = entry.marked ? 1 : 0;
    const ItemStored stored = storeScheduleItem(&item, values, nullptr);
    // The clash is told apart from the other failures because it concerns this one item; the next
    // may still be stored.
    if (stored == ItemStored::kAlarmClash) {
      outcome->refused.push_back(where + ": another item of that day has its alarm at " +
                                 isoTime(entry.alarmHour, entry.alarmMinute));
      continue;
    }
    if (stored != ItemStored::kStored) {
      status = -1;
      break;
    }
    ++outcome->stored;
  }
  if (closeModeData(kScheduleItems, true) != 0) {
    status = -1;
  }
  return status;
}

int storeHighlights(const OrganizerData &data, StoreOutcome *outcome) {
  if (openModeData(kHighlightedDays) != 0) {
    return -1;
  }
  for (const Date &date : data.highlights) {
    if (storeHighlight(date) != ItemStored::kStored) {
      // The loop goes on after a refusal because a later date may fall in a month that already has
      // its record.
      outcome->refused.push_back(isoDate(date) + ": the calendar is full (2400 months)");
      continue;
    }
    ++outcome->stored;
  }
  return closeModeData(kHighlightedDays, true);
}

}  // namespace

// The Schedule keeps the mark inside its key, the other modes in a flag by position, so key is
// filled in for the Schedule alone. The position must be below itemStore.itemCount.
int readStoredItem(int mode, int position, StoredItem *item) {
  if (mode == kScheduleItems) {
    item->key = scheduleKeyAt(position);
    item->marked = item->key.mark != 0;
  } else {
    item->marked = markFlag(position) != 0;
  }
  item->record = storedItemRecord(mode, position);
  return readItem(item->text, item->record, kItemSize);
}

int storedItemRecord(int mode, int position) {
  // Record numbers in the index count from 1, the result from 0: number 1 becomes record 0.
  return (mode == kScheduleItems ? keyRecordNumber(scheduleKeyAt(position)) : recordNumber(position)) - 1;
}

std::vector<Date> highlightedDays() {
  std::vector<Date> days;
  for (int i = 0; i < calendarFile.count; ++i) {
    const uint8_t *month = monthRecord(i);
    const int year = month[0] + kYearBase;
    int first = -1;
    // A record is used only if the search for its own year and month leads back to it. If records
    // 4 and 9 hold the same month and the search gives 4, record 9 is skipped and no day is listed
    // twice.
    if (findMonthRecord(month[0], month[1], &first) != 0 || first != i) {
      continue;
    }
    for (int day = 1; day <= monthLength(year, month[1]); ++day) {
      if (testDayBit(i, day) != 0 && isValidDate(year, month[1], day)) {
        days.push_back(Date{static_cast<int16_t>(year), static_cast<int16_t>(month[1]), static_cast<int16_t>(day)});
      }
    }
  }
  // Makes the result independent of the order in which the month records lie in the file.
  std::sort(days.begin(), days.end(), [](const Date &a, const Date &b) { return dateKey(a) < dateKey(b); });
  return days;
}

// The record is zeroed first, so no bytes of an earlier item remain behind the text. A text of 383
// bytes gets its end byte at index 383, one of 384 gets none.
bool loadItemText(const std::string &text, ItemBuffer *item) {
  if (text.size() > static_cast<size_t>(kItemSize)) {
    return false;
  }
  std::memset(item->text, 0, sizeof item->text);
  std::memcpy(item->text, text.data(), text.size());
  if (text.size() < static_cast<size_t>(kItemSize)) {
    item->text[text.size()] = kTextEnd;
  }
  return true;
}

// The Calendar is counted in months, so three days in one month use up one record. The counts are
// those of the open files, so mode must be the one that was opened.
bool modeIsFull(int mode) {
  if (mode == kHighlightedDays) {
    return calendarFile.count >= kMonthRecordLimit;
  }
  return itemStore.itemCount >= itemStore.itemLimit;
}

// Picks the display position in one of three ways: memos go last, imported Telephone items go
// where the names in memory put them, and the rest go where appendItem's search puts them. If
// importInsertPosition fails, at stays -1 and the result is kWriteFailed, with nothing appended.
ItemStored storeCardItem(int mode, const ItemBuffer &item, bool marked, bool importOrder, int *position) {
  if (modeIsFull(mode)) {
    return ItemStored::kModeFull;
  }
  const int mark = marked ? 1 : 0;
  int at = -1;
  if (mode == kMemos) {
    // Memos keep the order they come in: after the last one.
    at = appendItemAt(&item, mark, kCardItemLimit, itemStore.itemCount);
  } else if (importOrder && mode == kTelephoneItems) {
    // Taken before the append, because noteImportedRecord is given the number of items without the
    // new one: 12 when 12 were stored.
    const int count = itemStore.itemCount;
    int place = 0;
    if (importInsertPosition(item.text, &place) == 0) {
      at = appendItemAt(&item, mark, kCardItemLimit, place);
      if (at >= 0) {
        noteImportedRecord(count, item.text);
      }
    }
  } else {
    at = appendItem(&item, mark, kCardItemLimit);
  }
  if (at < 0) {
    return ItemStored::kWriteFailed;
  }
  if (position != nullptr) {
    *position = at;
  }
  return ItemStored::kStored;
}

ItemStored storeScheduleItem(ItemBuffer *text, const ScheduleItem &values, int *position) {
  if (modeIsFull(kScheduleItems)) {
    return ItemStored::kModeFull;
  }
  LineLengths lines;
  const int result = insertScheduleItem(text, &lines, values, position);
  // -2 is the alarm clash and 0 success; other results count as a failed write.
  if (result == -2) {
    return ItemStored::kAlarmClash;
  }
  return result == 0 ? ItemStored::kStored : ItemStored::kWriteFailed;
}

ItemStored storeHighlight(const Date &date) {
  // ensureMonthRecord says no for a full calendar without the CALENDAR FULL
  // box that highlightDay shows: a caller storing many days reports each.
  const int index = ensureMonthRecord(date.year, date.month);
  if (index < 0) {
    return ItemStored::kModeFull;
  }
  setDayBit(index, date.day, 1);
  return ItemStored::kStored;
}

int readModeItems(int mode, OrganizerData *data) {
  data->mode = mode;
  // All three lists are emptied, so an OrganizerData used before for another mode keeps none of
  // its items.
  data->cards.clear();
  data->schedule.clear();
  data->highlights.clear();
  if (mode == kScheduleItems) {
    return readSchedule(data);
  }
  if (mode == kHighlightedDays) {
    return readHighlights(data);
  }
  return readCards(mode, data);
}

int readFreeTitles(int mode, FreeTitles *titles) {
  *titles = FreeTitles{};
  if (mode != kTelephoneItems && mode != kBusinessCards) {
    return 0;
  }
  int handle = -1;
  criticalErrorCode = -1;
  const int opened = dosOpen(titleFilePath(), kDosRead, &handle);
  // Having no title file is normal: the titles stay empty and the result is 0.
  if (opened == kDosFileNotFound || opened == kDosPathNotFound) {
    return 0;
  }
  if (opened != 0) {
    return -1;
  }
  uint8_t record[kTitleRecordBytes] = {};
  uint16_t got = 0;
  criticalErrorCode = -1;
  // Each mode has one record of 192 bytes: mode 1 starts at 0, mode 2 at 192.
  int error = dosSeek(handle, (mode - 1) * kTitleRecordBytes, kDosSeekSet, nullptr);
  if (error == 0) {
    criticalErrorCode = -1;
    error = dosRead(handle, record, kTitleRecordBytes, &got);
  }
  // Closed before the error is looked at, so the handle is released on both paths.
  dosClose(handle);
  if (error != 0) {
    return -1;
  }
  // A short read or a first byte of 0xFF means no titles rather than an error.
  if (got != kTitleRecordBytes || record[0] == 0xFF) {
    return 0;
  }
  // The titles lie 32 bytes apart in a record of 192, so a kFreeFieldCount above 6 would read past
  // its end.
  for (int k = 0; k < kFreeFieldCount; ++k) {
    const uint8_t *title = record + k * kTitleBytes;
    int length = 0;
    // The limit stops a title without a zero byte from running into the next one.
    while (length < kTitleLimit && title[length] != 0) {
      ++length;
    }
    std::string text(reinterpret_cast<const char *>(title), static_cast<size_t>(length));
    while (!text.empty() && text.back() == ' ') {
      text.pop_back();
    }
    titles->title[k] = text;
  }
  return 0;
}

int storeModeItems(const OrganizerData &data, StoreOutcome *outcome) {
  *outcome = StoreOutcome{};
  if (data.mode == kScheduleItems) {
    return storeSchedule(data, outcome);
  }
  if (data.mode == kHighlightedDays) {
    return storeHighlights(data, outcome);
  }
  return storeCards(data, outcome);
}
