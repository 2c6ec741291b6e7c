// Key entries: reading and writing them in the index, and the values an item
// is stored with.
#include <cstring>

#include "schedule/schedule_items.h"
#include "store/items.h"

// Translates between the packed 12-byte key entries of the index and the values the rest of the
// Schedule works with. Entries are copied out and in whole, so a changed key reaches the index
// only through setScheduleKeyAt. A missing time is 0xFF in a key and -1 in an item; timeValue and
// timeByte convert between them. Record numbers count from 1 in a key and from 0 in an item.
ScheduleKey scheduleKeyAt(int position) {
  ScheduleKey key;
  std::memcpy(&key, scheduleKeyAddress(position), sizeof key);
  return key;
}

// Replaces the entry where it stands; keeping the index in date and time order is up to the
// caller.
void setScheduleKeyAt(int position, const ScheduleKey &key) {
  std::memcpy(scheduleKeyAddress(position), &key, sizeof key);
}

// Does not validate: a year byte of 0 gives 1900, which scheduleKeySound then refuses through
// isValidDate.
Date keyDate(const ScheduleKey &key) {
  return Date{static_cast<int16_t>(key.year + kYearBase), key.month, key.day};
}

namespace {

// Without the test a missing time would widen to 255 instead of -1.
int16_t timeValue(uint8_t byte) { return byte == kNoTime ? int16_t{-1} : int16_t{byte}; }

uint8_t timeByte(int value) { return value < 0 ? kNoTime : static_cast<uint8_t>(value); }

}  // namespace

ScheduleTimes keyTimes(const ScheduleKey &key) {
  ScheduleTimes times;
  times.startHour = timeValue(key.startHour);
  times.startMinute = timeValue(key.startMinute);
  times.endHour = timeValue(key.endHour);
  times.endMinute = timeValue(key.endMinute);
  return times;
}

// Low byte 0x2C and high byte 0x01 give 44 + 256 = 300.
int keyRecordNumber(const ScheduleKey &key) { return key.recordLow | (key.recordHigh << 8); }

bool keyHasStart(const ScheduleKey &key) { return key.startHour != kNoTime && key.startMinute != kNoTime; }

bool keyHasEnd(const ScheduleKey &key) { return key.endHour != kNoTime && key.endMinute != kNoTime; }

bool keyHasAlarm(const ScheduleKey &key) { return key.alarmHour != kNoTime && key.alarmMinute != kNoTime; }

ScheduleKey makeScheduleKey(const ScheduleItem &item, int recordNumber) {
  ScheduleKey key;
  // The date must already be in range, as the cast keeps one byte: 2024 is stored as 124.
  key.year = static_cast<uint8_t>(item.date.year - kYearBase);
  key.month = static_cast<uint8_t>(item.date.month);
  key.day = static_cast<uint8_t>(item.date.day);
  key.startHour = timeByte(item.times.startHour);
  key.startMinute = timeByte(item.times.startMinute);
  key.endHour = timeByte(item.times.endHour);
  key.endMinute = timeByte(item.times.endMinute);
  // An alarm is stored whole or not at all: with the switch off, or hour or minute negative, both
  // bytes become 0xFF.
  bool alarm = item.alarmSwitch != 0 && item.alarmHour >= 0 && item.alarmMinute >= 0;
  key.alarmHour = alarm ? timeByte(item.alarmHour) : kNoTime;
  key.alarmMinute = alarm ? timeByte(item.alarmMinute) : kNoTime;
  key.mark = item.mark != 0 ? 1 : 0;
  key.recordLow = static_cast<uint8_t>(recordNumber & 0xFF);
  key.recordHigh = static_cast<uint8_t>((recordNumber >> 8) & 0xFF);
  return key;
}

ScheduleItem scheduleItemFromKey(const ScheduleKey &key, int keyIndex) {
  ScheduleItem item;
  item.date = keyDate(key);
  item.times = keyTimes(key);
  // The key has no switch of its own, so it is derived from the alarm bytes; half an alarm counts
  // as none.
  item.alarmSwitch = keyHasAlarm(key) ? 1 : 0;
  item.alarmHour = item.alarmSwitch != 0 ? int16_t{key.alarmHour} : int16_t{-1};
  item.alarmMinute = item.alarmSwitch != 0 ? int16_t{key.alarmMinute} : int16_t{-1};
  item.mark = key.mark != 0 ? 1 : 0;
  // Back to the 0-based index: record number 300 becomes 299.
  item.record = static_cast<int16_t>(keyRecordNumber(key) - 1);
  item.keyIndex = static_cast<int16_t>(keyIndex);
  return item;
}

namespace {

// No time, or an hour of the day with its minute.
bool timeSound(uint8_t hour, uint8_t minute) {
  // Both bytes must be missing together; 0xFF with minute 30 fails.
  if (hour == kNoTime || minute == kNoTime) {
    return hour == minute;
  }
  return hour <= 23 && minute <= 59;
}

}  // namespace

bool scheduleKeySound(const ScheduleKey &key) {
  return isValidDate(keyDate(key)) && timeSound(key.startHour, key.startMinute) &&
         timeSound(key.endHour, key.endMinute) && timeSound(key.alarmHour, key.alarmMinute);
}
