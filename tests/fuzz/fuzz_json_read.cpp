// Fuzzing the JSON reader: any file, read as items of every mode, must give
// items a user could have typed, and what it gives must come back unchanged
// when it is written as JSON and read again.
//
// Input: byte 0 chooses the mode (1 + byte % 5); the file follows.
// Seeds: tests/fuzz/corpus/json_read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/json_items.h"
#include "fuzz_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) {
    return 0;
  }
  const int mode = 1 + data[0] % 5;
  const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
  FreeTitles titles;
  titles.title[0] = "E-MAIL";
  ImportReport report;
  const OrganizerData read = readJson(input, mode, titles, &report);
  if (!report.fatal.empty() && (!read.cards.empty() || !read.schedule.empty() || !read.highlights.empty())) {
    std::abort();  // a file that is not of the format gives nothing
  }
  fuzzitems::checkData(read);
  ImportReport again;
  const OrganizerData back = readJson(writeJson(read), mode, titles, &again);
  if (!again.fatal.empty()) {
    std::abort();
  }
  fuzzitems::checkSameCards(back.cards, read.cards);
  fuzzitems::checkSameSchedule(back.schedule, read.schedule);
  fuzzitems::checkSameDays(back.highlights, read.highlights);
  return 0;
}
