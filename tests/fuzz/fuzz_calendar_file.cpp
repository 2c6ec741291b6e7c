// Fuzzing the calendar file and the other area's schedule mark file: any
// bytes must open without reading outside a buffer; highlighting and
// clearing days never makes a second record for a month nor more than 2400
// records; a write gives back a file that opens to the same records; and the
// keys read from a mark file are only sound ones.
//
// Input: bytes 0-1 the length of the calendar file (little-endian), byte 2
// the number of 384-byte records of the other area's data file; then the
// calendar file, then up to 16 operations of three bytes (year - 1901,
// month, day with the operation in bits 5-7); what is left is the mark file.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "platform/dos.h"
#include "schedule/calendar_file.h"
#include "schedule/calendar_marks.h"
#include "schedule/dates.h"
#include "tests/fuzz/fuzz_files.h"

namespace {

std::string directory;

void writeFile(const char *name, const uint8_t *bytes, size_t size) {
  fuzzfiles::writeFile(directory, name, bytes, size);
}

void setUpOnce() {
  directory = fuzzfiles::makeDirectory("/tmp/pqd-fuzz-calendar-XXXXXX");
  installCriticalErrorHandling();
}

using fuzzfiles::check;

// Records of each month (index year byte x 12 + month - 1) among the first
// `count` records.
std::vector<int> recordsPerMonth() {
  std::vector<int> per(256 * 12, 0);
  for (int i = 0; i < calendarFile.count; ++i) {
    const uint8_t *r = monthRecord(i);
    if (r[1] >= 1 && r[1] <= 12) {
      ++per[r[0] * 12 + r[1] - 1];
    }
  }
  return per;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool ready = false;
  if (!ready) {
    setUpOnce();
    ready = true;
  }
  if (size < 3) {
    return 0;
  }
  size_t calendarLength = static_cast<size_t>(data[0] | (data[1] << 8));
  const int dataRecords = data[2];
  data += 3;
  size -= 3;
  if (calendarLength > size) {
    calendarLength = size;
  }
  resetDos();
  dosSetDataDirectory(directory.c_str());
  resetCalendarFile();
  writeFile("PQDTOOL.CAL", data, calendarLength);
  data += calendarLength;
  size -= calendarLength;

  check(openCalendarFile() == 0);
  const int records = static_cast<int>(calendarLength / kMonthRecordSize) - 1;
  check(calendarFile.count == (records < 0 ? 0 : (records > kMonthRecordLimit ? kMonthRecordLimit : records)));
  const std::vector<int> before = recordsPerMonth();

  for (int op = 0; op < 16 && size >= 3; ++op, data += 3, size -= 3) {
    const int year = kFirstYear + data[0] % 199;
    const int month = 1 + data[1] % 12;
    const int day = 1 + (data[2] & 0x1F);
    uint8_t first[kMonthDays] = {};
    uint8_t second[kMonthDays] = {};
    switch (data[2] >> 5) {
      case 0: highlightDay(year, month, day); break;
      case 1: clearMonthHighlights(year, month); break;
      case 2:
        loadMonthPair(year, month, first, second);
        first[day - 1] ^= 1;
        saveMonthPair(year, month, first, second);
        break;
      case 3: check(dayHighlighted(year, month, day) <= 1); break;
      default: monthHighlights(year, month); break;
    }
    check(calendarFile.count >= 0 && calendarFile.count <= kMonthRecordLimit);
  }
  const std::vector<int> after = recordsPerMonth();
  for (size_t m = 0; m < after.size(); ++m) {
    check(after[m] == before[m] || (before[m] == 0 && after[m] == 1));
  }

  const int count = calendarFile.count;
  std::vector<uint8_t> held(calendarFile.records, calendarFile.records + count * kMonthRecordSize);
  check(writeCalendarFile() == 0);
  resetCalendarFile();
  check(openCalendarFile() == 0);
  check(calendarFile.count == count);
  check(held.empty() || std::memcmp(calendarFile.records, held.data(), held.size()) == 0);
  closeCalendarFile();

  // The other area: a data file of the given size and the rest as its mark file.
  std::vector<uint8_t> records384(static_cast<size_t>(dataRecords) * 384, 0);
  writeFile("PQD@SEC.SCH", records384.data(), records384.size());
  writeFile("PQD@SEC.SMK", data, size);
  static uint8_t area[30000];
  const int kept = readOtherAreaKeys("PQD@SEC.SCH", "PQD@SEC.SMK", area, sizeof area);
  check(kept >= 0 && kept <= 2500);
  for (int i = 0; i < kept; ++i) {
    const uint8_t *key = area + 12 * i;
    const int number = key[10] | (key[11] << 8);
    check(isValidDate(key[0] + kYearBase, key[1], key[2]));
    check(number >= 1 && number <= dataRecords);
  }
  return 0;
}
