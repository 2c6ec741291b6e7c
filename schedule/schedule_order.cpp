// The order of the key entries and the lookups over it.  The entries are few
// (at most 2500 of 12 bytes, all in memory), so every lookup is a plain scan;
// no record is read.
#include <algorithm>
#include <cstring>
#include <vector>

#include "schedule/schedule_items.h"
#include "store/items.h"

namespace {

constexpr int kEndOfDay = 1440;

int32_t entryDateKey(int position) {
  const uint8_t *key = scheduleKeyAddress(position);
  return dateKey(key[0] + kYearBase, key[1], key[2]);
}

int minutesOf(int hour, int minute) { return hour < 0 || minute < 0 ? -1 : hour * 60 + minute; }

int sign(int a, int b) {
  if (b > a) {
    return 1;
  }
  return b < a ? -1 : 0;
}

}  // namespace

int findDateRange(const Date &date, int *first) {
  const int32_t wanted = dateKey(date);
  const int count = itemStore.itemCount;
  int found = 0;
  for (int i = 0; i < count; ++i) {
    int32_t key = entryDateKey(i);
    if (key > wanted) {
      break;
    }
    if (key == wanted) {
      if (found == 0 && first != nullptr) {
        *first = i;
      }
      ++found;
    }
  }
  return found;
}

int lowerBoundDate(const Date &date) {
  const int32_t wanted = dateKey(date);
  const int count = itemStore.itemCount;
  for (int i = 0; i < count; ++i) {
    if (entryDateKey(i) >= wanted) {
      return i;
    }
  }
  return -1;
}

int compareTimes(const ScheduleTimes &a, const ScheduleTimes &b) {
  int sa = minutesOf(a.startHour, a.startMinute);
  int ea = minutesOf(a.endHour, a.endMinute);
  int sb = minutesOf(b.startHour, b.startMinute);
  int eb = minutesOf(b.endHour, b.endMinute);
  // An item that runs past midnight ends, for its own date, at the day's end.
  if (ea != -1 && ea < sa) {
    ea = kEndOfDay;
  }
  if (eb != -1 && eb < sb) {
    eb = kEndOfDay;
  }
  if (ea == -1 && eb == -1) {
    return sign(sa, sb);
  }
  int result = sign(sa, sb);
  return result != 0 ? result : sign(ea, eb);
}

int findAlarmClash(const Date &date, int alarmHour, int alarmMinute, int own) {
  if (alarmHour < 0 || alarmMinute < 0) {
    return -1;
  }
  // Every entry of the date, not only those before the item's place: an
  // entry stored out of order (received, imported, or a repaired file) must
  // not slip past the rule.
  const int32_t wanted = dateKey(date);
  const int count = itemStore.itemCount;
  for (int i = 0; i < count; ++i) {
    if (i == own || entryDateKey(i) != wanted) {
      continue;
    }
    const uint8_t *key = scheduleKeyAddress(i);
    if (key[7] == alarmHour && key[8] == alarmMinute) {
      return i;
    }
  }
  return -1;
}

int findScheduleInsertPosition(const ScheduleItem &item, int own) {
  if (item.alarmSwitch != 0 && findAlarmClash(item.date, item.alarmHour, item.alarmMinute, own) >= 0) {
    return -2;
  }
  const int32_t wanted = dateKey(item.date);
  const int count = itemStore.itemCount;
  int position = 0;
  for (int i = 0; i < count; ++i) {
    if (i == own) {
      continue;
    }
    int32_t key = entryDateKey(i);
    if (key > wanted) {
      break;
    }
    if (key == wanted && compareTimes(item.times, keyTimes(scheduleKeyAt(i))) == 1) {
      break;
    }
    ++position;
  }
  return position;
}

int compareScheduleKeys(const ScheduleKey &a, const ScheduleKey &b) {
  int dates = sign(dateKey(keyDate(a)), dateKey(keyDate(b)));
  return dates != 0 ? dates : compareTimes(keyTimes(a), keyTimes(b));
}

bool sortScheduleKeys(uint8_t *keys, int count) {
  std::vector<ScheduleKey> entries(static_cast<size_t>(count > 0 ? count : 0));
  if (entries.empty()) {
    return false;
  }
  std::memcpy(entries.data(), keys, entries.size() * sizeof(ScheduleKey));
  auto before = [](const ScheduleKey &a, const ScheduleKey &b) { return compareScheduleKeys(a, b) == 1; };
  if (std::is_sorted(entries.begin(), entries.end(), before)) {
    return false;
  }
  std::stable_sort(entries.begin(), entries.end(), before);
  std::memcpy(keys, entries.data(), entries.size() * sizeof(ScheduleKey));
  return true;
}

namespace {

// An end hour before its start hour lies on the next day.
int spanEnd(int startHour, int endHour, int endMinute) {
  int end = minutesOf(endHour, endMinute);
  if (end >= 0 && endHour < startHour) {
    end += kEndOfDay;
  }
  return end;
}

bool strictlyInside(int value, int from, int to) { return from >= 0 && to >= 0 && value > from && value < to; }

bool bothEqual(int a, int b) { return a >= 0 && b >= 0 && a == b; }

}  // namespace

int matchTimeKey(int kind, const ScheduleTimes &key, const ScheduleKey &entry) {
  if (!keyHasStart(entry)) {
    return 0;
  }
  const ScheduleTimes times = keyTimes(entry);
  const int ks = minutesOf(key.startHour, key.startMinute);
  const int ke = spanEnd(key.startHour, key.endHour, key.endMinute);
  const int is = minutesOf(times.startHour, times.startMinute);
  const int ie = spanEnd(times.startHour, times.endHour, times.endMinute);
  if (ks < 0) {
    return 0;
  }
  if (kind == kScheduleSearch) {
    if (ks != is) {
      return 0;
    }
    return ke < 0 || ke == ie ? 1 : 0;
  }
  bool meet = bothEqual(ks, is) || bothEqual(ke, is) || bothEqual(ks, ie) || bothEqual(ke, ie) ||
              strictlyInside(is, ks, ke) || strictlyInside(ks, is, ie);
  return meet ? 1 : 0;
}
