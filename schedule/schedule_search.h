// The schedule search without its screen: a key of text terms or of times,
// the test of one item against it, and the walk through the key entries in
// key order that finds the hits, from today's date on and then back before
// it, and the hits of one date that a result list shows together.
#pragma once
#include <cstdint>

#include "schedule/schedule_items.h"
#include "store/search.h"

struct ScheduleSearchKey {
  int16_t kind = kScheduleSearch;  // or kScheduleRandomSearch
  int16_t byTime = 0;              // 1: the times below, 0: the terms
  ScheduleTimes times;
  SearchTerms terms;
};

// The key from the typed text, or from the typed times when a start time is
// set.  `kind` is kScheduleSearch (SEARCH) or kScheduleRandomSearch.
void setScheduleSearchKey(ScheduleSearchKey *key, int kind, const uint8_t *line, int length,
                          const ScheduleTimes &times);
// 1 when the item at the key index matches, 0 when not, -1 when its record
// could not be read (that has been shown; the walks below stop there).
int scheduleEntryMatches(const ScheduleSearchKey &key, int position);
// The first hit from `from` on in `direction` (kSearchForward: up to N - 1,
// kSearchBackward: down to 0); -1 when there is none, -2 when a record could
// not be read.
int findScheduleHit(const ScheduleSearchKey &key, int from, int direction);
// Where a search begins: the first hit from todayPosition on, else the last
// one before it; -1 when nothing matches, -2 after a read failure.
int firstScheduleHit(const ScheduleSearchKey &key, int todayPosition);
// The hits of the date of the entry at `hit` from `hit` on, in key order, at
// most `capacity` of them into positions; returns how many.
int collectDateHits(const ScheduleSearchKey &key, int hit, int16_t *positions, int capacity);
