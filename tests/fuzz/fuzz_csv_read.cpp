// Fuzzing the CSV reader: any file, read as items of every mode (with and
// without --columns), must give clean items, and what it gives must come
// back unchanged when it is written as CSV and read again.
//
// Input: byte 0 chooses the mode (1 + byte % 5) and whether --columns is
// given (bit 7); the file follows.  Seeds: tests/fuzz/corpus/csv_read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/csv.h"
#include "fuzz_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) {
    return 0;
  }
  const int mode = 1 + (data[0] & 0x7F) % 5;
  const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
  FreeTitles titles;
  titles.title[0] = "E-MAIL";
  CsvOptions options;
  if (data[0] & 0x80) {
    options.columns = fuzzitems::fuzzColumns(mode);
  }
  ImportReport report;
  const OrganizerData read = readCsv(input, mode, titles, options, &report);
  fuzzitems::checkData(read);
  ImportReport again;
  const OrganizerData back = readCsv(writeCsv(read), mode, titles, CsvOptions{}, &again);
  fuzzitems::checkSameCards(back.cards, read.cards);
  fuzzitems::checkSameSchedule(back.schedule, read.schedule);
  fuzzitems::checkSameDays(back.highlights, read.highlights);
  return 0;
}
