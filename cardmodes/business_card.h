// The Business card library: cards sorted by employer, then name; the cards
// of one employer form a group whose first card carries the group head flag.
// Run by the card mode driver with an index of employers in place of the
// index of items.
#pragma once
#include <cstdint>

#include "cardmodes/card_mode.h"

constexpr int kBusinessCardFields = 15;  // EMPLOYER .. FAX NUMBER, FREE 1 .. FREE 6
constexpr int kBusinessCardLimit = 15000;
constexpr int kBusinessFirstFreeField = 9;

extern char businessCardLabels[kBusinessCardFields][kLabelSize];
extern CardModeTable businessCardMode;

// The labels back to EMPLOYER .. FREE 6, then the FREE labels from the title
// file.
void loadBusinessCardLabels();
// Cards whose group head flag is set: the number of employers.
int countEmployers();

// The employer index (business_card_index.cpp), for the mode table.
extern const CardViewHooks businessCardViews;
