// Fuzzing the vCard reader: any file, read as Telephone items and as
// business cards, must give clean items (organizer characters and
// separators only, no more fields than the mode has, at most 384 bytes,
// the fields a user must fill filled), and what it gives must come back
// unchanged when it is written as vCards and read again.
//
// Input: the file as it is.  Seeds: tests/fuzz/corpus/vcard_read.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/vcard.h"
#include "fuzz_items.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string input(reinterpret_cast<const char *>(data), size);
  FreeTitles titles;
  titles.title[0] = "E-MAIL";
  titles.title[1] = "FAX";
  titles.title[2] = "HOBBY";
  for (int mode : {kTelephoneItems, kBusinessCards}) {
    ImportReport report;
    const std::vector<CardItem> items = readVcards(input, mode, titles, &report);
    OrganizerData written;
    written.mode = mode;
    written.titles = titles;
    written.cards = items;
    for (const CardItem &item : items) {
      fuzzitems::checkCardItem(item, mode);
    }
    ImportReport again;
    const std::vector<CardItem> back = readVcards(writeVcards(written), mode, titles, &again);
    fuzzitems::checkSameCards(back, items);
  }
  return 0;
}
