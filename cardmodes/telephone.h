// The Telephone directory: names with numbers, an address and six free
// fields, sorted by name, run by the card mode driver.
#pragma once
#include <cstdint>

#include "cardmodes/card_mode.h"

constexpr int kTelephoneFields = 9;  // NAME, NUMBER, ADDRESS, FREE 1 .. FREE 6
constexpr int kTelephoneLimit = 15000;

// The labels printed beside the fields; entries 3 to 8 are the FREE labels.
extern char telephoneLabels[kTelephoneFields][kLabelSize];
// The mode's table for the driver.
extern CardModeTable telephoneMode;

// The labels back to NAME .. FREE 6, then the FREE labels from the title file.
void loadTelephoneLabels();
// One index line (see the driver's CardModeTable).
void drawTelephoneIndexLine(const uint8_t *record, int mark, int row, int width, int background);

// Where the NAME and the NUMBER of an index line go: the NAME from column 2,
// nameWidth characters; the NUMBER (numberLength characters from
// numberOffset of field 1) from numberColumn, or numberLength 0.
struct IndexLineLayout {
  int nameWidth = 0;
  int numberOffset = 0;
  int numberLength = 0;
  int numberColumn = 0;
};
IndexLineLayout telephoneLineLayout(const uint8_t *record, int width);
