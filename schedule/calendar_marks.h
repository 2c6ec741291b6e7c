// The schedule marks of the Calendar: which days of a month pair have items
// in the morning, in the afternoon or both, from the schedule of the area in
// use (the item store's keys) and from that of the other area, whose mark
// file is read on its own.  Mark files are not scrambled in either area, so
// the other area's keys are read without its password.
#pragma once
#include <cstdint>

constexpr uint8_t kMarkMorning = 1;
constexpr uint8_t kMarkAfternoon = 2;
constexpr uint8_t kMarkBoth = 3;  // also an item without time, or one across noon or midnight

// The mark one key entry gives its day.
uint8_t scheduleMarkOfKey(const uint8_t *key);

// ORs into first and second (index day - 1) the marks of the keys dated in
// the month (year, month) and the month after it.  Keys in any order.
void addScheduleMarks(const uint8_t *keys, int count, int year, int month, uint8_t first[32], uint8_t second[32]);

// Reads the key entries of a schedule that is not open into `area` (at most
// `capacity` bytes): none when its data file does not exist.  The count and
// every key are checked as the store's loader checks them: a count below 0
// or beyond 2500 or beyond what the file holds is cut to what it holds, and a
// key whose date or times cannot exist or whose record number lies outside
// the data file is left out.  The number of keys kept (sound ones, packed at
// the front).
int readOtherAreaKeys(const char *dataPath, const char *markPath, uint8_t *area, int capacity);
// The same for the schedule of the area in use, which the Calendar only
// reads: nothing is written, created or mended (the Schedule does that when
// it opens the pair).  *kept gets the keys kept; 0, or -1 after a reported
// failure: a read error, or a directory that does not exist when asked to
// report one (a file change to a name whose directory is not there).
int readScheduleKeys(const char *dataPath, const char *markPath, uint8_t *area, int capacity, int *kept,
                     bool directoryMustExist);
