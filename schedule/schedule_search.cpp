// The schedule search walks the key entries; a text key needs the records,
// which the store holds in memory, a time key only the keys.
#include "schedule/schedule_search.h"

#include "store/items.h"

// Builds a search key from typed times or text, tests entries against it and walks the key entries
// for hits. The byTime flag set here steers the rest: a time key needs only the key entries, a
// text key the records. The hit that firstScheduleHit finds can then start collectDateHits.
void setScheduleSearchKey(ScheduleSearchKey *key, int kind, const uint8_t *line, int length,
                          const ScheduleTimes &times) {
  key->kind = static_cast<int16_t>(kind);
  key->times = times;
  // Midnight, 0:00, counts as a time; a negative hour or minute makes a text key.
  key->byTime = times.startHour >= 0 && times.startMinute >= 0 ? 1 : 0;
  key->terms = SearchTerms{};
  if (key->byTime == 0) {
    splitTerms(line, length, &key->terms);
  }
}

int scheduleEntryMatches(const ScheduleSearchKey &key, int position) {
  if (position < 0 || position >= itemStore.itemCount) {
    return 0;
  }
  if (key.byTime != 0) {
    // For a key of 9:00 to 10:00, an entry from 9:30 to 11:00 fails kScheduleSearch, which wants
    // equal starts, but meets the other kind, as 570 lies between 540 and 600.
    return matchTimeKey(key.kind, key.times, scheduleKeyAt(position));
  }
  uint8_t record[kItemSize];
  if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
    return -1;
  }
  bool hit = key.kind == kScheduleSearch ? matchesFieldStart(record, key.terms, kRuleAnyField)
                                         : matchesAnywhere(record, key.terms);
  return hit ? 1 : 0;
}

int findScheduleHit(const ScheduleSearchKey &key, int from, int direction) {
  const int step = direction == kSearchBackward ? -1 : 1;
  if (key.byTime == 0) {
    if (from < 0 || from >= itemStore.itemCount) {
      return -1;
    }
    const SearchPlan plan =
        planSearch(key.kind == kScheduleSearch ? kSearchFieldStart : kSearchAnywhere, key.terms, kRuleAnyField);
    return findHit(plan, from, step, true, nullptr);
  }
  for (int i = from; i >= 0 && i < itemStore.itemCount; i += step) {
    int match = scheduleEntryMatches(key, i);
    if (match < 0) {
      return -2;  // shown once; a walk on would show it for every item
    }
    if (match != 0) {
      return i;
    }
  }
  return -1;
}

int firstScheduleHit(const ScheduleSearchKey &key, int todayPosition) {
  int hit = findScheduleHit(key, todayPosition, kSearchForward);
  // With 5 items and todayPosition 5, the forward walk finds nothing and this one starts at 4; -2
  // is passed on without a second walk.
  if (hit == -1 && todayPosition > 0) {
    hit = findScheduleHit(key, todayPosition - 1, kSearchBackward);
  }
  return hit;
}

int collectDateHits(const ScheduleSearchKey &key, int hit, int16_t *positions, int capacity) {
  if (hit < 0 || hit >= itemStore.itemCount) {
    return 0;
  }
  const Date date = keyDate(scheduleKeyAt(hit));
  int found = 0;
  for (int i = hit; i < itemStore.itemCount && found < capacity; ++i) {
    // Key order keeps a date's entries together, so the first other date ends the list.
    if (!sameDate(keyDate(scheduleKeyAt(i)), date)) {
      break;
    }
    int match = scheduleEntryMatches(key, i);
    if (match < 0) {
      // Hits gathered before a failed read are still returned.
      break;
    }
    if (match != 0) {
      positions[found++] = static_cast<int16_t>(i);
    }
  }
  return found;
}
