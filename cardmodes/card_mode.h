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

// Where a mode's views work otherwise than the Telephone directory's; a
// null member leaves that piece to the driver.
struct CardViewHooks {
  // Shift+Down (fromEnd 0) or Shift+Up (1) from the home view.
  void (*enterIndex)(int fromEnd) = nullptr;
  // The Shift keys while the index is shown.
  int (*moveInIndex)(int scroll) = nullptr;
  // The index with the item at `position` current (the mode chooses the
  // page); the item shown in the data panel only when asked.
  void (*showIndexAround)(int position, int openPanel) = nullptr;
  void (*drawIndexPage)() = nullptr;
  // A click at ScreenPoint (x, y) on an index line; 1 when it chose one.
  int (*clickIndexLine)(int x, int y) = nullptr;
  // PgUp, Up, Down, PgDn in the item view, and the item view itself.
  void (*scrollItem)(int scroll) = nullptr;
  void (*drawItemArea)() = nullptr;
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
  // F3 in the input view stores too (the Memo's INSERT SET) instead of
  // opening the next field; null for NEXT.
  int (*insertInput)(int editedPosition, int mark) = nullptr;
  const CardViewHooks *views = nullptr;
};

// Runs the mode (ModeId 1, 2 or 3) until another mode is chosen; returns that
// ModeId (7 to leave the program).
int runCardMode(int mode);
