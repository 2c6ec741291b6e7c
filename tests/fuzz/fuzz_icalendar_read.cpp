// Fuzzing the iCalendar reader: any file, read as schedule items and as
// highlighted days (floating times and in a zone), must give items a user
// could have typed, and what it gives must come back unchanged when it is
// written as iCalendar and read again (but for blanks around its two parts,
// which libical drops).
//
// Input: byte 0 chooses the mode (bit 0: schedule or calendar) and the zone
// (bits 1-2: none, Europe/Berlin, America/New_York, Australia/Lord_Howe);
// the file follows.  Seeds: tests/fuzz/corpus/icalendar_read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/icalendar.h"
#include "fuzz_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) {
    return 0;
  }
  static const char *const kZones[] = {"", "Europe/Berlin", "America/New_York", "Australia/Lord_Howe"};
  const int mode = (data[0] & 1) ? kHighlightedDays : kScheduleItems;
  CalendarOptions options;
  options.timeZone = kZones[(data[0] >> 1) & 3];
  const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
  ImportReport report;
  const CalendarRead read = readCalendar(input, mode, options, &report);
  OrganizerData got;
  got.mode = mode;
  got.schedule = read.schedule;
  got.highlights = read.highlights;
  fuzzitems::checkData(got);
  ImportReport again;
  const CalendarRead back = readCalendar(writeCalendar(got, options), mode, options, &again);
  fuzzitems::checkSameSchedule(back.schedule, read.schedule, true);
  fuzzitems::checkSameDays(back.highlights, read.highlights);
  return 0;
}
