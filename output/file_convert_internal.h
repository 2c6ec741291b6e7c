// What the FILE CONVERT screens share; nothing outside output/ includes this.
#pragma once
#include "output/text_convert.h"
#include "screen/input.h"

// Clears the right-hand panel's body below its title bar.
void clearConvertPanel();
// The item length table screen of "1 To PQD"; 0 with the table accepted,
// -1 when Esc cancelled.  The table starts from the mode's defaults.
int editItemLengths(int mode, int memoTitles, ItemLengths *lengths);
// The label of field k (0-based) in the length table.
const char *convertFieldLabel(int mode, int field);
