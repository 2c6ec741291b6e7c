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

// The index line of the Telephone directory: field 0 from column 2 and field
// 1 right-aligned to column 33 when it fits.  The Business card's result
// line is the same on its NAME and TEL NUMBER.
void drawNameNumberLine(const uint8_t *record, int row, int width, int background);

// The labels back to NAME .. FREE 6, then the FREE labels from the title file.
void loadTelephoneLabels();
