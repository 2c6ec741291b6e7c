// The calendar file: one 6-byte month record for every month the Calendar
// has shown, in the order they were made, then one more 6-byte record that
// means nothing.  Byte 0 year - 1900, byte 1 the month, bytes 2-5 one bit a
// day: day d is bit 7 - (d - 1) % 8 of byte 2 + (d - 1) / 8, so day 1 is the
// top bit of byte 2.  One file serves both areas; it is never scrambled.
//
// Users: the Calendar (open, pair load and save, write at the end), the
// Schedule's week panel (open, dayHighlighted, close), reception
// (highlightDay, write), transmission and the month print (monthRecord,
// monthHighlights).
//
// Results are 0 (or an index or count) for success and -1 for failure; a
// failure has been reported through calendarReporting.
#pragma once
#include <cstdint>

constexpr int kMonthRecordSize = 6;
constexpr int kMonthRecordLimit = 2400;                                   // records ever read
constexpr int kCalendarReadLimit = (kMonthRecordLimit + 1) * kMonthRecordSize;  // 14406 bytes
constexpr int kCalendarPathSize = 34;
constexpr int kMonthDays = 32;  // highlight arrays: index day - 1

// The calendar does not draw: pqdtool fills these with its message boxes, a
// tool without a screen with what suits it.  Null hooks report nothing.
struct CalendarReporting {
  // As reportDiskError: the DOS error (0 when the call said it worked), the kind.
  int (*diskError)(int error, int kind) = nullptr;
  // A message box by number: the open refusal and the full calendar.
  void (*showMessage)(int boxNumber) = nullptr;
};
extern CalendarReporting calendarReporting;

// Message box numbers the calendar asks for.
constexpr int kCalendarOpenErrorBox = 5;  // "OPEN ERROR !!"
constexpr int kCalendarFullBox = 9;       // "CALENDAR FULL !!"

struct CalendarFile {
  char path[kCalendarPathSize] = "PQDTOOL.CAL";
  int handle = -1;
  int16_t count = 0;  // month records held
  // The file opened and read as it stands; without that nothing is written
  // over it (a file we could not read is still the user's).
  int16_t usable = 0;
  // Bytes the file held when it was opened.  Writing keeps what lies beyond
  // the records written, as a write over the front of a DOS file did; a
  // clear of a range writes only what it kept.
  uint32_t fileSize = 0;
  int16_t keepTail = 1;
  // The records and the trailing record after them.
  uint8_t records[kCalendarReadLimit] = {};
};
extern CalendarFile calendarFile;
void resetCalendarFile();  // state and path; the hooks stay

// A new name (FILE CHANGE); -1 when it does not fit.  Takes effect at the next open.
int setCalendarPath(const char *path);

// Opens the file for reading and writing, creating it (empty) when missing,
// and reads up to 14406 bytes: count = bytes / 6 - 1, never below 0.  An
// open refused (access denied) shows "OPEN ERROR !!"; after any failure the
// calendar holds no record and writes nothing.  0 or -1.
int openCalendarFile();
// Closes without writing (the Schedule).
void closeCalendarFile();
// Replaces the file whole: a new file beside it gets the records, the
// trailing record and any bytes the old file held beyond them, is flushed and
// renamed over the old one, so a failed or cut write leaves the old file as
// it was.  0 with the calendar closed, or -1 after a reported failure with
// the records still held, so it can be tried again (or closeCalendarFile).
int writeCalendarFile();
// A change stored at once.  0 once the replace went through: memory holds
// what the disk now holds and the calendar stays open for the next change.
// -1 after a reported failure, with the old file read again so that memory
// holds what the disk still holds; a calendar that could not be read takes
// no change and says so.
int commitCalendarFile();

// The record of a month by its year byte (year - 1900): 0 with *index, or
// -1 with *index where a new one goes (count).  Records whose year byte is 0
// or FFh are damage and skipped; the first record of a month counts.
int findMonthRecord(int yearByte, int month, int *index);
// The record of a month, appended when missing: its index, or -1 when the
// calendar holds 2400 records already (nothing reported).
int ensureMonthRecord(int year, int month);
const uint8_t *monthRecord(int index);  // null outside 0 .. count - 1

// One day's bit of record `index` (day 1 to 31).
int testDayBit(int index, int day);
void setDayBit(int index, int day, int value);

// The highlight flags (0/1, index day - 1) of a month and of the month after
// it; a month without a record has none.
void loadMonthPair(int year, int month, uint8_t first[kMonthDays], uint8_t second[kMonthDays]);
// Both months get a record when missing (while there is room) and their days
// 1 to the month's length the bits of the arrays.  0, or -1 when a month
// with a highlighted day found no room.
int saveMonthPair(int year, int month, const uint8_t first[kMonthDays], const uint8_t second[kMonthDays]);

// Readers for the week panel, the print and the transmission.
int dayHighlighted(int year, int month, int day);  // 0/1
uint32_t monthHighlights(int year, int month);     // bit d - 1 for day d

// Reception: highlights one day, making the month's record when missing.
// 0, or -1 when the calendar is full ("CALENDAR FULL !!" shown).
int highlightDay(int year, int month, int day);

// ONE-MONTH HIGHLIGHT CLEAR: the month's bits to 0 when it has a record.
void clearMonthHighlights(int year, int month);
// MULTIPLE MONTH HIGHLIGHT CLEAR: removes the records of every month before
// the end month, keeps the end month's with no day highlighted and the later
// ones in their order, and stores that at once (commitCalendarFile).  0, or
// -1 after a reported failure (the old file is then untouched and read again).
int clearHighlightsThrough(int year, int month);
