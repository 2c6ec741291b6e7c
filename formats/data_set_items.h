// Between the data set and the formats: a mode's items read out of its
// files in display order, and imported items stored into them as items
// typed in pqdtool are, through the same store: Telephone items and
// business cards in their order (business cards with their group head
// flags), memos after the last one, schedule items by date and time with
// the alarm clash rule, highlighted days into their months, each within the
// mode's capacity and written crash-safe before the next one.
//
// The data set is the one of the DOS layer's data directory; failures of the
// files are reported through the store's report sink as well.
#pragma once
#include <string>
#include <vector>

#include "formats/organizer_data.h"

// 0, or -1 when the mode's files could not be opened or read.
int readModeItems(int mode, OrganizerData *data);
// The FREE titles of a mode (Telephone, Business card) from the title file;
// none when it has none.  0, or -1 when the file exists but cannot be read.
int readFreeTitles(int mode, FreeTitles *titles);

struct StoreOutcome {
  int stored = 0;
  // One line an item the store did not take, with the reason (the alarm
  // clash, the mode full, a highlight in a full calendar).
  std::vector<std::string> refused;
};
// Stores data.cards, data.schedule or data.highlights (as data.mode says)
// into the mode's files.  An item the store refuses is counted in
// outcome->refused and the next one is tried; a failed write ends it.  0, or
// -1 when the files could not be opened, written or saved (what was stored
// before stays stored).
int storeModeItems(const OrganizerData &data, StoreOutcome *outcome);
