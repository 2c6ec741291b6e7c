// The card mode driver shared by the Telephone directory, the Business card
// library and the Memo: an index panel on the left, a search or data panel on
// the right, a search line always ready for typing and a data input panel in
// which an item is typed field by field.  Each mode supplies its texts, its
// labels, its index line and its store action in a CardModeTable.
#pragma once
#include <cstdint>

#include "store/itemtext.h"

constexpr int kLabelSize = 16;      // one label: at most 15 characters and a NUL
constexpr int kMaxCardFields = 15;  // the Business card has the most
constexpr int kIndexTextWidth = 32;  // an index line without the data panel
constexpr int kNarrowIndexWidth = 15;  // and while the data panel covers it

// What F4 SET did.
enum CardStoreResult : int {
  kStoreKeepInput = -2,  // nothing stored, the input stays on the screen
  kStoreFailed = -1,     // nothing stored (the message was shown), the input ends
};

struct CardModeTable {
  int mode = 0;          // ModeId
  int dataFile = 0;       // DataSetFile of the data file and of the mark file
  int markFile = 0;
  const char *secretDataPath = "";  // the secret area's fixed names
  const char *secretMarkPath = "";
  int storeKind = 0;     // StoreKind of the item store
  int searchRule = 0;    // SearchRule of a single-term SEARCH
  int fieldCount = 1;    // fields an item may have (F3 NEXT stops there)
  int combineAllowed = 0;  // F4 COMBINE joins search terms
  char (*labels)[kLabelSize] = nullptr;  // fieldCount entries
  int firstFreeField = -1;  // the field of FREE 1 (-1: no FREE labels)
  // The FREE labels from the title file (null when the mode has none).
  void (*loadLabels)() = nullptr;
  // The home texts in the index panel.
  void (*drawHome)() = nullptr;
  // One index line for `record` on text row `row`, at most `width` columns
  // of text, on a row painted in `background`.
  void (*drawIndexLine)(const uint8_t *record, int mark, int row, int width, int background) = nullptr;
  // F4 SET on itemText.itemBuffer: the position of the stored item, or a
  // CardStoreResult.  `editedPosition` is -1 for a new item.
  int (*storeInput)(int editedPosition, int mark) = nullptr;
};

// Runs the mode (ModeId 1, 2 or 3) until another mode is chosen; returns that
// ModeId (7 to leave the program).
int runCardMode(int mode);
