// The Schedule's items: each item's text is a DataItem record of the item
// store, and its date, times, alarm and mark live in a 12-byte key entry in
// the store's index, kept in the order of date, start time and end time.
// The data file is PQDTOOL.SCH (PQD@SEC.SCH in the secret area), the keys are
// stored in PQDTOOL.SMK after the item count.
//
// Everything that stores a schedule item goes through insertScheduleItem or
// updateScheduleItem (SET, edit, copy, move to another date, receive, import,
// the secret transfer), so the alarm rule holds for all of them: two items of
// one date never carry the same alarm time.
//
// Positions are key indices 0 .. N-1, record indices 0-based.  Results 0 for
// success, -1 when nothing could be stored (a full schedule or a failed
// write, already shown), -2 for an alarm clash (the caller shows it).
#pragma once
#include <cstdint>

#include "schedule/dates.h"
#include "store/itemtext.h"

constexpr uint8_t kNoTime = 0xFF;  // a time byte of a key that holds no time

// One key entry as it lies in the index and in the mark file.
struct ScheduleKey {
  uint8_t year = 1;  // year - 1900, 1 to 199
  uint8_t month = 1;
  uint8_t day = 1;
  uint8_t startHour = kNoTime, startMinute = kNoTime;
  uint8_t endHour = kNoTime, endMinute = kNoTime;
  uint8_t alarmHour = kNoTime, alarmMinute = kNoTime;
  uint8_t mark = 0;          // 1 marked
  uint8_t recordLow = 0;     // 1-based record number, little-endian
  uint8_t recordHigh = 0;
};
static_assert(sizeof(ScheduleKey) == 12, "a key entry is 12 bytes in the mark file");

// Start and end time of an item or a search key; -1 for none.
struct ScheduleTimes {
  int16_t startHour = -1, startMinute = -1;
  int16_t endHour = -1, endMinute = -1;
};

// The values of an item being stored (the item under input of the mode, or
// one that arrived from the organizer, a text file or the other area).
// Times and alarm -1 for none; the alarm is stored only with alarmSwitch on.
struct ScheduleItem {
  Date date;
  ScheduleTimes times;
  int16_t alarmHour = -1, alarmMinute = -1;
  int16_t alarmSwitch = 0;
  int16_t mark = 0;
  int16_t record = -1;    // an item being changed: its record index, else -1
  int16_t keyIndex = -1;  // and its key index
};

// --- Keys --------------------------------------------------------------

ScheduleKey scheduleKeyAt(int position);  // a copy of the entry
void setScheduleKeyAt(int position, const ScheduleKey &key);
Date keyDate(const ScheduleKey &key);
ScheduleTimes keyTimes(const ScheduleKey &key);
int keyRecordNumber(const ScheduleKey &key);  // 1-based
bool keyHasStart(const ScheduleKey &key);
bool keyHasEnd(const ScheduleKey &key);
bool keyHasAlarm(const ScheduleKey &key);
// The key an item gets when stored with record number `recordNumber`.
ScheduleKey makeScheduleKey(const ScheduleItem &item, int recordNumber);
// An item's values from its key (alarm switch on when it has an alarm).
ScheduleItem scheduleItemFromKey(const ScheduleKey &key, int keyIndex);
// A key whose date exists inside the range and whose start, end and alarm
// are each either missing (hour and minute 0xFF) or a time of the day, 00:00
// to 23:59: the loader keeps no other.
bool scheduleKeySound(const ScheduleKey &key);

// --- Order and lookup ----------------------------------------------------

// Count of the entries of the date; *first the first of them (unchanged
// when there is none).
int findDateRange(const Date &date, int *first);
// The first entry dated on or after the date, -1 when all are earlier.
int lowerBoundDate(const Date &date);
// +1 when b sorts after a, -1 before, 0 equal (as compareDates).
int compareTimes(const ScheduleTimes &a, const ScheduleTimes &b);
// The entry of the item's date, other than `own`, whose alarm equals the
// given alarm; -1 when none (or when the hour or minute is -1).  Every
// entry of the date is compared, in whatever order they were stored.
int findAlarmClash(const Date &date, int alarmHour, int alarmMinute, int own);
// Where the item belongs (after every entry that compares equal), counting
// only the entries other than `own`; -2 when its alarm clashes.
int findScheduleInsertPosition(const ScheduleItem &item, int own);
// The order of two key entries as the insert keeps it: +1 when b sorts
// after a, -1 before, 0 equal.
int compareScheduleKeys(const ScheduleKey &a, const ScheduleKey &b);
// Puts `count` key entries in that order, equal ones keeping theirs; false
// when they were in order already.
bool sortScheduleKeys(uint8_t *keys, int count);

// --- Storing and deleting --------------------------------------------------

// A new item: the text is cleaned (trailing separators and line breaks) and
// split into 26-character lines, the record appended, the key inserted and
// the mark file written.  *position, when given, gets the new key index.
// A date outside the range is refused (-1) without a message: callers that
// take dates from outside check them with isValidDate first.
int insertScheduleItem(ItemBuffer *text, LineLengths *lines, const ScheduleItem &item,
                       int *position = nullptr);
// A changed item (item.record, item.keyIndex) in its own record, its key
// moved to its new place; a crash midway leaves the old item or the new one.
int updateScheduleItem(ItemBuffer *text, LineLengths *lines, const ScheduleItem &item,
                       int *position = nullptr);
// Removes one item; the last record moves into its slot (0 or -1).
int deleteScheduleItem(int keyIndex);
// Keeps the marked items and every item dated after endDate; then compacts,
// saves and loads again (0 or -1).
int deleteUnmarkedScheduleItems(const Date &endDate);

// --- Time search -------------------------------------------------------------

enum ScheduleSearchKind : int { kScheduleSearch = 3, kScheduleRandomSearch = 4 };
// SEARCH: equal start, and equal end unless the key has none.  RND.SEARCH:
// the spans meet.  An entry without start time never matches.  0/1.
int matchTimeKey(int kind, const ScheduleTimes &key, const ScheduleKey &entry);

// --- The data set --------------------------------------------------------------

// Store kind, paths (open or secret area from the secret switch and the data
// set's base name), initStore, loadStore, readScheduleIndexFile.  0, or -1
// with the store closed (the failure has been shown).
int openScheduleStore();
// saveStore (0/-1) and closeStore, for the mode's leaving.
int saveScheduleStore();
void closeScheduleStore();
